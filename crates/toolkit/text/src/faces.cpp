/*
 * Opens font data in FreeType and HarfBuzz and hands out an index for each face. Faces are only
 * added until the set is destroyed, which keeps the indexes valid.
 */
#include "faces.hpp"

namespace tk::text {

Face::~Face() {
  if (hb) hb_font_destroy(hb);
  if (ft) FT_Done_Face(ft);
}

FaceSet::FaceSet() {
  FT_Init_FreeType(&lib_);
}

FaceSet::~FaceSet() {
  // Faces must close before the library they were opened from.
  faces_.clear();
  if (lib_) FT_Done_FreeType(lib_);
}

std::optional<std::uint16_t> FaceSet::open(const FontData& data) {
  for (std::size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i]->data.ref == data.ref && faces_[i]->data.bytes == data.bytes)
      return static_cast<std::uint16_t>(i);
  if (!lib_ || !data.bytes || faces_.size() >= 0xffff) return std::nullopt;
  auto face = std::make_unique<Face>();
  // FreeType and the HarfBuzz blob read the bytes in place, so the face keeps its own hold on
  // them.
  face->data = data;
  if (FT_New_Memory_Face(lib_, data.bytes->data(), static_cast<FT_Long>(data.bytes->size()),
                         static_cast<FT_Long>(data.ref.face), &face->ft) != 0)
    return std::nullopt;
  FT_Select_Charmap(face->ft, FT_ENCODING_UNICODE);
  // The OpenType functions measure as hb-shape does: unhinted design advances.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data.bytes->data()),
                                   static_cast<unsigned>(data.bytes->size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hbface = hb_face_create(blob, data.ref.face);
  face->hb = hb_font_create(hbface);
  // The font holds a reference to the HarfBuzz face, and that one to the blob, so only the local
  // references end here.
  hb_face_destroy(hbface);
  hb_blob_destroy(blob);
  face->units_per_em = face->ft->units_per_EM > 0 ? float(face->ft->units_per_EM) : 1000.f;
  face->ascender = float(face->ft->ascender);
  face->descender = float(-face->ft->descender);
  // With ascender 800, descender 200 and height 900 the line is 1000 high, so both parts fit in
  // it.
  face->line_height = std::max(float(face->ft->height), face->ascender + face->descender);
  faces_.push_back(std::move(face));
  return static_cast<std::uint16_t>(faces_.size() - 1);
}

}  // namespace tk::text
