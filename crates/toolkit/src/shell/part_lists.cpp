/*
 * Rebuilds a frame's draw data for one rectangle by walking the commands in order, dropping
 * triangles whose box misses the clipped part and copying the rest into pooled lists. The pool
 * survives between calls, while the pointer array and the returned data are rebuilt on each one.
 * The source data is left unchanged.
 */
#include "part_lists.hpp"

#include <limits>

namespace tk::shell {

ImDrawList& PartLists::next_list() {
  // Lists are handed out in pool order, so used_.size() indexes the next free one; resize(0)
  // empties its buffers but keeps their capacity.
  if (used_.size() == kept_.size()) kept_.push_back(std::make_unique<ImDrawList>(nullptr));
  ImDrawList& list = *kept_[used_.size()];
  list.CmdBuffer.resize(0);
  list.IdxBuffer.resize(0);
  list.VtxBuffer.resize(0);
  used_.push_back(&list);
  return list;
}

ImDrawData& PartLists::cut(const ImDrawData& data, const PixelRect& part, int height) {
  // Each list's own vertices are counted from its start: 16-bit indices reach 65,535.
  constexpr int kMostVertices = std::numeric_limits<ImDrawIdx>::max() + 1;
  used_.clear();
  ImDrawList* out = nullptr;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      const PixelRect clip = Damage::scissor_of(cmd.ClipRect, height).meet(part);
      if (clip.empty() || cmd.UserCallback) continue;
      const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
      const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
      ImDrawCmd* into = nullptr;
      for (unsigned int i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert* v[3] = {&vtx[idx[i]], &vtx[idx[i + 1]], &vtx[idx[i + 2]]};
        if (Damage::box_of(v).meet(clip).empty()) continue;
        // Corners are copied unshared, three per triangle: after 21,845 triangles a list holds
        // 65,535 vertices, and three more would pass 65,536, so another list starts with its own
        // command.
        if (!out || out->VtxBuffer.Size + 3 > kMostVertices) {
          out = &next_list();
          into = nullptr;
        }
        if (!into) {
          ImDrawCmd c;
          c.ClipRect = ImVec4(float(clip.x0), float(clip.y0), float(clip.x1), float(clip.y1));
          c.TextureId = cmd.TextureId;
          c.IdxOffset = unsigned(out->IdxBuffer.Size);
          out->CmdBuffer.push_back(c);
          into = &out->CmdBuffer.back();
        }
        for (const ImDrawVert* corner : v) {
          out->IdxBuffer.push_back(ImDrawIdx(out->VtxBuffer.Size));
          out->VtxBuffer.push_back(*corner);
        }
        into->ElemCount += 3;
      }
    }
  }
  out_ = ImDrawData();
  out_.Valid = true;
  // Taken after the last next_list(), since its push_back may move the array.
  out_.CmdLists = used_.data();
  out_.CmdListsCount = int(used_.size());
  for (const ImDrawList* l : used_) {
    out_.TotalVtxCount += l->VtxBuffer.Size;
    out_.TotalIdxCount += l->IdxBuffer.Size;
  }
  out_.DisplayPos = data.DisplayPos;
  out_.DisplaySize = data.DisplaySize;
  out_.FramebufferScale = data.FramebufferScale;
  return out_;
}

}  // namespace tk::shell
