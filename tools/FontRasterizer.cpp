/*
 * Wraps one FreeType face at one pixel size and hands out glyph bitmaps, spacing and kerning in
 * whole pixels. A FontRasterizer exists only after `open` has started the library, loaded the face
 * and set the size, so the other methods use the face without checking it. Each failure on the way
 * returns null, and the partly filled Handles then releases what was opened.
 */
#include "tools/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

struct FontRasterizer::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // The face goes first, because closing the library destroys its faces as well and would leave
    // this pointer dangling. Null members are steps that `open` never reached.
    ~Handles() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

FontRasterizer::FontRasterizer(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

FontRasterizer::~FontRasterizer() = default;

std::unique_ptr<FontRasterizer> FontRasterizer::open(const std::string& fontPath,
                                                     std::uint32_t pixelSize, std::string& error) {
    auto handles = std::make_unique<Handles>();
    if (FT_Init_FreeType(&handles->library) != 0) {
        error = "cannot start FreeType";
        return nullptr;
    }
    if (FT_New_Face(handles->library, fontPath.c_str(), 0, &handles->face) != 0) {
        error = "cannot open the font " + fontPath;
        return nullptr;
    }
    if (FT_Set_Pixel_Sizes(handles->face, 0, pixelSize) != 0) {
        error = "the font " + fontPath + " has no size " + std::to_string(pixelSize);
        return nullptr;
    }
    return std::unique_ptr<FontRasterizer>(new FontRasterizer(std::move(handles)));
}

bool FontRasterizer::hasGlyph(std::uint32_t codePoint) const {
    return FT_Get_Char_Index(handles_->face, codePoint) != 0;
}

FontRasterizer::Glyph FontRasterizer::render(std::uint32_t codePoint) const {
    Glyph glyph;
    FT_Face face = handles_->face;
    // A failed load gives an empty glyph with no advance, which callers can treat as nothing to
    // draw.
    if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
        return glyph;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.width = bitmap.width;
    glyph.rows = bitmap.rows;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // Advances come in 1/64 pixel; adding half a pixel before the shift rounds to nearest, so 621
    // (about 9.7) becomes 10.
    glyph.advance = static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
    glyph.coverage.resize(std::size_t{glyph.width} * glyph.rows);
    for (std::uint32_t y = 0; y < glyph.rows; ++y) {
        // FreeType's rows lie `pitch` bytes apart, which may exceed the width, while Glyph::at
        // expects packed rows. The copy also outlives the next load, which reuses the face's slot.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (std::uint32_t x = 0; x < glyph.width; ++x) {
            glyph.coverage[std::size_t{y} * glyph.width + x] = row[x];
        }
    }
    return glyph;
}

std::int32_t FontRasterizer::kerning(std::uint32_t left, std::uint32_t right) const {
    FT_Face face = handles_->face;
    if (!FT_HAS_KERNING(face)) {
        return 0;
    }
    FT_Vector delta{};
    FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                   FT_KERNING_DEFAULT, &delta);
    return static_cast<std::int32_t>(delta.x >> 6);
}
