# Tesseract's language data on Windows. There the program looks for it only in
# "tessdata" beside itself (core/ocr/data_folders.h), so the installed folder carries
# the languages KESTRONA_OCR_LANGUAGES from KESTRONA_OCR_DATA_DIR (the cross build
# takes Debian's tesseract-ocr-eng and tesseract-ocr-chi-sim), and the build tree
# gets a copy beside kestrona-cli, kestrona and the test programs. Without the data
# the program runs as before and tells once that boxes without text cannot be read.
set(KESTRONA_OCR_DATA_DIR "" CACHE PATH "Folder of the Tesseract language data (.traineddata) shipped on Windows")
set(KESTRONA_OCR_LANGUAGES "eng;chi_sim" CACHE STRING "Languages shipped in tessdata/ on Windows")

if(WIN32 AND KESTRONA_TESSERACT_FOUND)
    if(KESTRONA_OCR_DATA_DIR)
        set(ocr_data_files "")
        foreach(language IN LISTS KESTRONA_OCR_LANGUAGES)
            set(file "${KESTRONA_OCR_DATA_DIR}/${language}.traineddata")
            if(NOT EXISTS "${file}")
                message(FATAL_ERROR "No ${file}: KESTRONA_OCR_DATA_DIR must hold ${language}.traineddata")
            endif()
            list(APPEND ocr_data_files "${file}")
        endforeach()
        install(FILES ${ocr_data_files} DESTINATION ${KESTRONA_INSTALL_DIR}/tessdata COMPONENT kestrona)

        set(ocr_data_commands "")
        foreach(program kestrona-cli kestrona ocr_reading_test)
            if(TARGET ${program})
                list(APPEND ocr_data_commands
                     COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:${program}>/tessdata"
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ocr_data_files}
                             "$<TARGET_FILE_DIR:${program}>/tessdata")
            endif()
        endforeach()
        add_custom_target(kestrona_ocr_data ALL ${ocr_data_commands} VERBATIM)
        foreach(program kestrona-cli kestrona ocr_reading_test)
            if(TARGET ${program})
                add_dependencies(${program} kestrona_ocr_data)
            endif()
        endforeach()
        message(STATUS "Language data shipped: ${KESTRONA_OCR_LANGUAGES} from ${KESTRONA_OCR_DATA_DIR}")
    else()
        message(WARNING "KESTRONA_OCR_DATA_DIR is not set: the program folder gets no tessdata/, "
                        "and boxes without a text layer cannot be read from their image")
    endif()
endif()
