// The font library, loaded when the first atlas is baked rather than at start: the MCP server
// and the one-shot commands never pay for it (or for the image libraries it pulls in). The
// functions the atlas builders call are defined here and forward to the loaded library.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_SYNTHESIS_H
#include FT_ADVANCES_H

#include <mutex>

#include "platform/lazy_library.hpp"

namespace {

// Each entry has the signature of the library function of the same name.
#define ORV_FT_FUNCTIONS(X) \
  X(FT_Init_FreeType)       \
  X(FT_Done_FreeType)       \
  X(FT_New_Library)         \
  X(FT_Done_Library)        \
  X(FT_Add_Default_Modules) \
  X(FT_New_Memory_Face)     \
  X(FT_Done_Face)           \
  X(FT_Select_Charmap)      \
  X(FT_Select_Size)         \
  X(FT_Request_Size)        \
  X(FT_Get_Char_Index)      \
  X(FT_Load_Glyph)          \
  X(FT_Load_Char)           \
  X(FT_Get_Advance)         \
  X(FT_Render_Glyph)        \
  X(FT_GlyphSlot_Embolden)  \
  X(FT_GlyphSlot_Oblique)   \
  X(FT_Library_Version)

struct FreeTypeLibrary {
#define ORV_FT_MEMBER(name) decltype(&::name) name = nullptr;
  ORV_FT_FUNCTIONS(ORV_FT_MEMBER)
#undef ORV_FT_MEMBER
};

// Null when the library or one of its functions is missing: every call then fails as FreeType
// fails, and the atlas holds no glyphs instead of the program ending.
const FreeTypeLibrary* library() {
  static std::once_flag once;
  static FreeTypeLibrary lib;
  static bool ok = false;
  std::call_once(once, [] {
#define ORV_FT_ENTRY(name) orv::platform::lazy_function(#name, lib.name),
    const orv::platform::LazyFunction table[] = {ORV_FT_FUNCTIONS(ORV_FT_ENTRY)};
#undef ORV_FT_ENTRY
    ok = orv::platform::bind_library("libfreetype.so.6", table).ok();
  });
  return ok ? &lib : nullptr;
}

constexpr FT_Error kMissing = FT_Err_Cannot_Open_Resource;

}  // namespace

extern "C" {

FT_Error FT_Init_FreeType(FT_Library* alibrary) {
  auto* l = library();
  return l ? l->FT_Init_FreeType(alibrary) : kMissing;
}
FT_Error FT_Done_FreeType(FT_Library library_) {
  auto* l = library();
  return l ? l->FT_Done_FreeType(library_) : kMissing;
}
FT_Error FT_New_Library(FT_Memory memory, FT_Library* alibrary) {
  auto* l = library();
  return l ? l->FT_New_Library(memory, alibrary) : kMissing;
}
FT_Error FT_Done_Library(FT_Library library_) {
  auto* l = library();
  return l ? l->FT_Done_Library(library_) : kMissing;
}
void FT_Add_Default_Modules(FT_Library library_) {
  if (auto* l = library()) l->FT_Add_Default_Modules(library_);
}
FT_Error FT_New_Memory_Face(FT_Library library_, const FT_Byte* file_base, FT_Long file_size, FT_Long face_index,
                            FT_Face* aface) {
  auto* l = library();
  return l ? l->FT_New_Memory_Face(library_, file_base, file_size, face_index, aface) : kMissing;
}
FT_Error FT_Done_Face(FT_Face face) {
  auto* l = library();
  return l ? l->FT_Done_Face(face) : kMissing;
}
FT_Error FT_Select_Charmap(FT_Face face, FT_Encoding encoding) {
  auto* l = library();
  return l ? l->FT_Select_Charmap(face, encoding) : kMissing;
}
FT_Error FT_Select_Size(FT_Face face, FT_Int strike_index) {
  auto* l = library();
  return l ? l->FT_Select_Size(face, strike_index) : kMissing;
}
FT_Error FT_Request_Size(FT_Face face, FT_Size_Request req) {
  auto* l = library();
  return l ? l->FT_Request_Size(face, req) : kMissing;
}
FT_UInt FT_Get_Char_Index(FT_Face face, FT_ULong charcode) {
  auto* l = library();
  return l ? l->FT_Get_Char_Index(face, charcode) : 0;
}
FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph_index, FT_Int32 load_flags) {
  auto* l = library();
  return l ? l->FT_Load_Glyph(face, glyph_index, load_flags) : kMissing;
}
FT_Error FT_Load_Char(FT_Face face, FT_ULong char_code, FT_Int32 load_flags) {
  auto* l = library();
  return l ? l->FT_Load_Char(face, char_code, load_flags) : kMissing;
}
FT_Error FT_Get_Advance(FT_Face face, FT_UInt gindex, FT_Int32 load_flags, FT_Fixed* padvance) {
  auto* l = library();
  return l ? l->FT_Get_Advance(face, gindex, load_flags, padvance) : kMissing;
}
FT_Error FT_Render_Glyph(FT_GlyphSlot slot, FT_Render_Mode render_mode) {
  auto* l = library();
  return l ? l->FT_Render_Glyph(slot, render_mode) : kMissing;
}
void FT_GlyphSlot_Embolden(FT_GlyphSlot slot) {
  if (auto* l = library()) l->FT_GlyphSlot_Embolden(slot);
}
void FT_GlyphSlot_Oblique(FT_GlyphSlot slot) {
  if (auto* l = library()) l->FT_GlyphSlot_Oblique(slot);
}
void FT_Library_Version(FT_Library handle, FT_Int* amajor, FT_Int* aminor, FT_Int* apatch) {
  if (auto* l = library()) l->FT_Library_Version(handle, amajor, aminor, apatch);
}

}  // extern "C"
