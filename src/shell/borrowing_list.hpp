#pragma once
// A draw list over vertices and indices it borrows from another list: it copies none of them and
// frees none of them (a large picture's commands are hundreds of MB). Its commands are its own.
#include <imgui.h>

namespace orv {

class BorrowingList {
 public:
  BorrowingList() : list_(ImGui::GetDrawListSharedData()) {}
  ~BorrowingList() { give_back(); }
  BorrowingList(const BorrowingList&) = delete;
  BorrowingList& operator=(const BorrowingList&) = delete;

  void borrow(const ImDrawVert* vertices, int vertex_count, const ImDrawIdx* indices, int index_count) {
    list_.VtxBuffer.Data = const_cast<ImDrawVert*>(vertices);
    list_.VtxBuffer.Size = list_.VtxBuffer.Capacity = vertex_count;
    list_.IdxBuffer.Data = const_cast<ImDrawIdx*>(indices);
    list_.IdxBuffer.Size = list_.IdxBuffer.Capacity = index_count;
  }
  void give_back() {
    list_.VtxBuffer.Data = nullptr;
    list_.VtxBuffer.Size = list_.VtxBuffer.Capacity = 0;
    list_.IdxBuffer.Data = nullptr;
    list_.IdxBuffer.Size = list_.IdxBuffer.Capacity = 0;
  }
  ImDrawList& list() { return list_; }

 private:
  ImDrawList list_;
};

}  // namespace orv
