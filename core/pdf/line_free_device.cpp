// The line-free device: every call handed on to the target, long straight strokes
// left out.
#include "core/pdf/line_free_device.h"

#include <cmath>

namespace kestrona::pdf {
namespace {

struct LineFreeDevice {
    fz_device super;
    fz_device* target;
    float min_length;
    LineTest through;
    const void* arg;
};

fz_device* target_of(fz_device* dev) {
    return reinterpret_cast<LineFreeDevice*>(dev)->target;
}

// The walk of one path: whether every piece is straight and long, and whether one
// runs through a letter.
struct StraightWalk {
    fz_matrix ctm;
    float min_length;
    fz_point start;
    fz_point last;
    int pieces;
    int short_or_curved;
    LineTest through;
    const void* arg;
    int through_letters;
};

float distance(fz_point a, fz_point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

void note_piece(StraightWalk* w, fz_point a, fz_point b) {
    ++w->pieces;
    if (distance(a, b) < w->min_length) {
        ++w->short_or_curved;
        return;
    }
    if (w->through(w->arg, a, b)) {
        ++w->through_letters;
    }
}

void walk_moveto(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<StraightWalk*>(arg);
    w->last = fz_transform_point(fz_make_point(x, y), w->ctm);
    w->start = w->last;
}

void walk_lineto(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<StraightWalk*>(arg);
    const fz_point p = fz_transform_point(fz_make_point(x, y), w->ctm);
    note_piece(w, w->last, p);
    w->last = p;
}

void walk_curveto(fz_context*, void* arg, float, float, float, float, float x3, float y3) {
    auto* w = static_cast<StraightWalk*>(arg);
    ++w->short_or_curved;
    w->last = fz_transform_point(fz_make_point(x3, y3), w->ctm);
}

void walk_closepath(fz_context*, void* arg) {
    auto* w = static_cast<StraightWalk*>(arg);
    if (w->last.x != w->start.x || w->last.y != w->start.y) {
        note_piece(w, w->last, w->start);
    }
    w->last = w->start;
}

// Rectangles (re) are walked as their four sides by the path walker's fallback.
const fz_path_walker STRAIGHT_WALKER = {walk_moveto, walk_lineto, walk_curveto, walk_closepath,
                                        nullptr,     nullptr,     nullptr,      nullptr};

bool long_straight_lines(fz_context* ctx, const fz_path* path, fz_matrix ctm, const LineFreeDevice& dev) {
    StraightWalk w{ctm, dev.min_length, fz_make_point(0, 0), fz_make_point(0, 0), 0, 0, dev.through, dev.arg,
                   0};
    fz_walk_path(ctx, path, &STRAIGHT_WALKER, &w);
    return w.pieces > 0 && w.short_or_curved == 0 && w.through_letters > 0;
}

void fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
               fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
    fz_fill_path(ctx, target_of(dev), path, even_odd, ctm, cs, color, alpha, cp);
}

void stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                 fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
    if (long_straight_lines(ctx, path, ctm, *reinterpret_cast<LineFreeDevice*>(dev))) {
        return;
    }
    fz_stroke_path(ctx, target_of(dev), path, stroke, ctm, cs, color, alpha, cp);
}

void clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
               fz_rect scissor) {
    fz_clip_path(ctx, target_of(dev), path, even_odd, ctm, scissor);
}

void clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_path(ctx, target_of(dev), path, stroke, ctm, scissor);
}

void fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
               const float* color, float alpha, fz_color_params cp) {
    fz_fill_text(ctx, target_of(dev), text, ctm, cs, color, alpha, cp);
}

void stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                 fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
    fz_stroke_text(ctx, target_of(dev), text, stroke, ctm, cs, color, alpha, cp);
}

void clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
    fz_clip_text(ctx, target_of(dev), text, ctm, scissor);
}

void clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_rect scissor) {
    fz_clip_stroke_text(ctx, target_of(dev), text, stroke, ctm, scissor);
}

void ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    fz_ignore_text(ctx, target_of(dev), text, ctm);
}

void fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                fz_color_params cp) {
    fz_fill_shade(ctx, target_of(dev), shade, ctm, alpha, cp);
}

void fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                fz_color_params cp) {
    fz_fill_image(ctx, target_of(dev), image, ctm, alpha, cp);
}

void fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                     const float* color, float alpha, fz_color_params cp) {
    fz_fill_image_mask(ctx, target_of(dev), image, ctm, cs, color, alpha, cp);
}

void clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
    fz_clip_image_mask(ctx, target_of(dev), image, ctm, scissor);
}

void pop_clip(fz_context* ctx, fz_device* dev) {
    fz_pop_clip(ctx, target_of(dev));
}

void begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs,
                const float* bc, fz_color_params cp) {
    fz_begin_mask(ctx, target_of(dev), area, luminosity, cs, bc, cp);
}

void end_mask(fz_context* ctx, fz_device* dev) {
    fz_end_mask(ctx, target_of(dev));
}

void begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                 int blendmode, float alpha) {
    fz_begin_group(ctx, target_of(dev), area, cs, isolated, knockout, blendmode, alpha);
}

void end_group(fz_context* ctx, fz_device* dev) {
    fz_end_group(ctx, target_of(dev));
}

int begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep,
               fz_matrix ctm, int id) {
    return fz_begin_tile_id(ctx, target_of(dev), area, view, xstep, ystep, ctm, id);
}

void end_tile(fz_context* ctx, fz_device* dev) {
    fz_end_tile(ctx, target_of(dev));
}

void render_flags(fz_context* ctx, fz_device* dev, int set, int clear) {
    fz_render_flags(ctx, target_of(dev), set, clear);
}

void set_default_colorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* spaces) {
    fz_set_default_colorspaces(ctx, target_of(dev), spaces);
}

void begin_layer(fz_context* ctx, fz_device* dev, const char* name) {
    fz_begin_layer(ctx, target_of(dev), name);
}

void end_layer(fz_context* ctx, fz_device* dev) {
    fz_end_layer(ctx, target_of(dev));
}

} // namespace

fz_device* new_line_free_device(fz_context* ctx, fz_device* target, float min_length, LineTest through,
                                const void* arg) {
    auto* dev = fz_new_derived_device(ctx, LineFreeDevice);
    dev->target = target;
    dev->min_length = min_length;
    dev->through = through;
    dev->arg = arg;
    dev->super.fill_path = fill_path;
    dev->super.stroke_path = stroke_path;
    dev->super.clip_path = clip_path;
    dev->super.clip_stroke_path = clip_stroke_path;
    dev->super.fill_text = fill_text;
    dev->super.stroke_text = stroke_text;
    dev->super.clip_text = clip_text;
    dev->super.clip_stroke_text = clip_stroke_text;
    dev->super.ignore_text = ignore_text;
    dev->super.fill_shade = fill_shade;
    dev->super.fill_image = fill_image;
    dev->super.fill_image_mask = fill_image_mask;
    dev->super.clip_image_mask = clip_image_mask;
    dev->super.pop_clip = pop_clip;
    dev->super.begin_mask = begin_mask;
    dev->super.end_mask = end_mask;
    dev->super.begin_group = begin_group;
    dev->super.end_group = end_group;
    dev->super.begin_tile = begin_tile;
    dev->super.end_tile = end_tile;
    dev->super.render_flags = render_flags;
    dev->super.set_default_colorspaces = set_default_colorspaces;
    dev->super.begin_layer = begin_layer;
    dev->super.end_layer = end_layer;
    return &dev->super;
}

} // namespace kestrona::pdf
