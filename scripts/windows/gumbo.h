/* Stand-in for gumbo.h in the Windows cross build: Kestrona reads no HTML, so MuPDF's
   HTML5 parser is built without a parser behind it (parsing HTML fails cleanly).
   Only the declarations MuPDF's xml.c names are here. */
#ifndef KESTRONA_GUMBO_STUB_H
#define KESTRONA_GUMBO_STUB_H

#include <stddef.h>

typedef enum {
    GUMBO_NODE_DOCUMENT,
    GUMBO_NODE_ELEMENT,
    GUMBO_NODE_TEXT,
    GUMBO_NODE_CDATA,
    GUMBO_NODE_COMMENT,
    GUMBO_NODE_WHITESPACE,
    GUMBO_NODE_TEMPLATE
} GumboNodeType;
typedef enum { GUMBO_TAG_UNKNOWN, GUMBO_TAG_LAST } GumboTag;
typedef enum { GUMBO_NAMESPACE_HTML } GumboNamespaceEnum;

typedef struct {
    void** data;
    unsigned int length;
    unsigned int capacity;
} GumboVector;
typedef struct {
    const char* data;
    size_t length;
} GumboStringPiece;
typedef struct {
    const char* name;
    const char* value;
} GumboAttribute;

typedef struct GumboNode {
    GumboNodeType type;
    /* The union does not record which member is in use, so `type` must be checked before reading:
       `element` for element nodes, `text` for the text-like kinds. */
    union {
        struct {
            GumboVector children;
            GumboTag tag;
            GumboStringPiece original_tag;
            GumboVector attributes;
        } element;
        struct {
            const char* text;
        } text;
    } v;
} GumboNode;

typedef struct {
    GumboNode* document;
    GumboNode* root;
} GumboOutput;

typedef void* (*GumboAllocatorFunction)(void* userdata, size_t size);
typedef void (*GumboDeallocatorFunction)(void* userdata, void* ptr);

/* The functions below ignore these options, so neither the allocator nor the deallocator is called
   from here. */
typedef struct {
    GumboAllocatorFunction allocator;
    GumboDeallocatorFunction deallocator;
    void* userdata;
    int tab_stop;
    int stop_on_first_error;
    int max_errors;
    GumboTag fragment_context;
    GumboNamespaceEnum fragment_namespace;
} GumboOptions;

/* Defined static inline so that each file including this header gets its own copy and no library
   has to be linked. The result is an empty literal for every tag, not NULL, and must not be freed. */
static inline const char* gumbo_normalized_tagname(GumboTag tag) {
    (void)tag;
    return "";
}
static inline GumboOutput* gumbo_parse_with_options(const GumboOptions* options, const char* text,
                                                    size_t length) {
    (void)options;
    (void)text;
    (void)length;
    /* No output is allocated, so a caller has to test for NULL before it reads `root` or
       `document`. */
    return NULL;
}
/* Nothing was allocated by the parse function, so there is nothing to release; NULL is accepted
   because neither pointer is read. */
static inline void gumbo_destroy_output(const GumboOptions* options, GumboOutput* output) {
    (void)options;
    (void)output;
}

#endif
