// Caps of the image reading of one box: a box whose image holds far more ink than
// a callout (a whole sheet, thousands of small images, a scan's noise) is not read
// by OCR, with a notice that says why, so that reading a box stays within seconds
// and the row is kept (未识别到) rather than the program stalling.
//
// Pure functions; thread-safe; never throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/pdf/clip_render.h"

namespace kestrona {

// A callout has a few dozen characters; a box with more letter-sized blobs than
// this holds a drawing's worth of ink.
inline constexpr std::size_t OCR_MAX_LETTER_BLOBS = 300;
// Lettering leaves most of its box white; a box more than a third ink is a filled
// area or a dark scan, not a callout.
inline constexpr double OCR_MAX_INK_SHARE = 0.35;
inline constexpr std::uint8_t OCR_INK_LEVEL = 128;

inline constexpr const char* OCR_OVERLOAD_NOTICE = "框选区域的图像内容过多，未做图像识别；请框选单个尺寸";

// The notice when a box's first look (its probe image) is too much to read: more
// than OCR_MAX_LETTER_BLOBS letter-sized blobs or more than OCR_MAX_INK_SHARE ink;
// nothing when it may be read.
std::optional<std::string> ocr_overload_notice(const pdf::GrayImage& probe, std::size_t letter_blobs);

} // namespace kestrona
