#pragma once
// A vector whose copies share their elements until one of them changes: copying a workspace of
// thousands of notes costs a pointer, and telling whether two copies still hold the same notes
// costs a comparison of two pointers.
//
// Reading goes through the const members and the conversion to `const std::vector<T>&`. Changing
// goes through `edit()` or the few changing members below; each of them first gives this copy
// elements of its own when another copy shares them. A reference into the elements taken before
// a copy was made must not be written through afterwards: write through `edit()` again.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace orv {

template <class T>
class CowVector {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = typename std::vector<T>::iterator;

  CowVector() = default;
  CowVector(std::vector<T> v) : items_(std::make_shared<std::vector<T>>(std::move(v))) {}
  CowVector(std::initializer_list<T> v) : items_(std::make_shared<std::vector<T>>(v)) {}
  CowVector& operator=(std::vector<T> v) {
    items_ = std::make_shared<std::vector<T>>(std::move(v));
    return *this;
  }
  CowVector& operator=(std::initializer_list<T> v) { return *this = std::vector<T>(v); }

  const std::vector<T>& get() const { return items_ ? *items_ : none(); }
  operator const std::vector<T>&() const { return get(); }

  // The elements, this copy's own: the shared ones are copied first.
  std::vector<T>& edit() {
    if (!items_) {
      items_ = std::make_shared<std::vector<T>>();
    } else if (items_.use_count() > 1) {
      // With room for a few more, so that an edit that adds one (a note and its stubs) does not
      // move the copy again while the shared one is still held.
      auto copy = std::make_shared<std::vector<T>>();
      copy->reserve(items_->size() + items_->size() / 64 + 8);
      copy->insert(copy->end(), items_->begin(), items_->end());
      items_ = std::move(copy);
    }
    return *items_;
  }

  // Whether both copies hold the very same elements (then they are equal without a look).
  bool shares_with(const CowVector& other) const { return items_ == other.items_; }

  size_type size() const { return get().size(); }
  bool empty() const { return get().empty(); }
  const_iterator begin() const { return get().begin(); }
  const_iterator end() const { return get().end(); }
  const T& operator[](size_type i) const { return get()[i]; }
  const T& at(size_type i) const { return get().at(i); }
  const T& front() const { return get().front(); }
  const T& back() const { return get().back(); }

  void push_back(T v) { edit().push_back(std::move(v)); }
  void clear() { items_.reset(); }
  // Removes the element at `pos`, an iterator of this copy taken since its last change.
  iterator erase(const_iterator pos) {
    const auto at = pos - begin();
    std::vector<T>& v = edit();
    return v.erase(v.begin() + at);
  }
  iterator erase(const_iterator first, const_iterator last) {
    const auto from = first - begin(), to = last - begin();
    std::vector<T>& v = edit();
    return v.erase(v.begin() + from, v.begin() + to);
  }

  friend bool operator==(const CowVector& a, const CowVector& b) {
    return a.items_ == b.items_ || a.get() == b.get();
  }

 private:
  static const std::vector<T>& none() {
    static const std::vector<T> none;
    return none;
  }

  std::shared_ptr<std::vector<T>> items_;
};

}  // namespace orv
