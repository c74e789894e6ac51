// zq::vector<T>: the post-solver's owning array: a data pointer and a signed
// 64-bit element count, no capacity and no growth. Storage comes from array
// new with value-initialised elements (pointers null, numbers zero) and goes
// back with array delete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace zq {

template <class T>
class vector {
public:
    T* data = nullptr;   // first element, null when empty
    int64_t size = 0;    // number of elements, 0 when empty

    vector() = default;
    // Throws the integer 2 for a negative n.
    explicit vector(int64_t n) { alloc(n); }
    vector(const vector& other) {
        if (other.size > 0) {
            alloc(other.size);
            copy_from(other);
        }
    }
    vector(vector&& other) noexcept
        : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)) {}
    // Deep copy; on failure (allocation, element copy) this vector is unchanged.
    vector& operator=(const vector& other) {
        if (this != &other) {
            vector tmp(other);
            swap(tmp);
        }
        return *this;
    }
    vector& operator=(vector&& other) noexcept {
        if (this != &other) {
            vector tmp(std::move(other));
            swap(tmp);
        }
        return *this;
    }
    ~vector() { clear(); }

    void clear() {
        delete[] data;
        data = nullptr;
        size = 0;
    }

    // An equal size keeps data and contents. Otherwise the contents are
    // replaced by nSize value-initialised elements. A negative size throws the
    // integer 2 and an allocation failure std::bad_alloc, both leaving the
    // vector as it was.
    void resize(int64_t nSize) {
        if (nSize == size) return;
        if (nSize < 0) throw 2;
        T* fresh = nSize > 0 ? new T[static_cast<size_t>(nSize)]() : nullptr;
        delete[] data;
        data = fresh;
        size = nSize;
    }

    T& operator[](int64_t nIndex) { return data[nIndex]; }
    const T& operator[](int64_t nIndex) const { return data[nIndex]; }
    T* begin() { return data; }
    T* end() { return data + size; }
    const T* begin() const { return data; }
    const T* end() const { return data + size; }

    void swap(vector& other) noexcept {
        std::swap(data, other.data);
        std::swap(size, other.size);
    }

private:
    // Only called on an empty vector.
    void alloc(int64_t n) {
        if (n < 0) throw 2;
        if (n == 0) return;
        data = new T[static_cast<size_t>(n)]();
        size = n;
    }
    void copy_from(const vector& other) {
        try {
            for (int64_t i = 0; i < size; ++i) data[i] = other.data[i];
        } catch (...) {
            clear();
            throw;
        }
    }
};

}  // namespace zq
