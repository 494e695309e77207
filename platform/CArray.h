#pragma once
// Growable array in insertion order; elements are copied in by value and
// destroyed with the array. ARG is the parameter type of Add, as callers
// name it (by value or by reference); it does not change the storage.
#include <cstddef>
#include <vector>

template <class T, class ARG = const T&>
class CArray {
public:
    int Add(ARG element) { m_items.push_back(element); return GetSize() - 1; }
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    void RemoveAll() { m_items.clear(); }

    const T& GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
    T& ElementAt(int index) { return m_items.at(static_cast<size_t>(index)); }
    const T& operator[](int index) const { return GetAt(index); }
    T& operator[](int index) { return ElementAt(index); }

    void SetAt(int index, ARG element) { ElementAt(index) = element; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<T> m_items;
};
