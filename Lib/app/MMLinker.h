// An intrusive link of a doubly linked chain of objects of class T, which derives from it. The
// chain is open (null at both ends); whoever links the objects keeps its first one. An object
// leaves its chain when it is destroyed. No locks: one thread uses a chain at a time.
#pragma once

template <class T>
class TMMLinker {
public:
    TMMLinker() = default;
    virtual ~TMMLinker() { Unlink(); }
    TMMLinker(const TMMLinker&) = delete;
    TMMLinker& operator=(const TMMLinker&) = delete;

    T* GetPrev() const { return m_pPrev; }
    T* GetNext() const { return m_pNext; }
    bool IsLinked() const { return m_pPrev || m_pNext; }

    // Takes this object out of its chain and puts it right after the given one (null: alone).
    void LinkAfter(T* at) {
        Unlink();
        if (!at || at == Self()) return;
        TMMLinker* a = at;
        m_pPrev = at;
        m_pNext = a->m_pNext;
        if (m_pNext) static_cast<TMMLinker*>(m_pNext)->m_pPrev = Self();
        a->m_pNext = Self();
    }
    // The same, right before it.
    void LinkBefore(T* at) {
        Unlink();
        if (!at || at == Self()) return;
        TMMLinker* a = at;
        m_pNext = at;
        m_pPrev = a->m_pPrev;
        if (m_pPrev) static_cast<TMMLinker*>(m_pPrev)->m_pNext = Self();
        a->m_pPrev = Self();
    }
    // Its neighbours close the gap; it stands alone.
    void Unlink() {
        if (m_pPrev) static_cast<TMMLinker*>(m_pPrev)->m_pNext = m_pNext;
        if (m_pNext) static_cast<TMMLinker*>(m_pNext)->m_pPrev = m_pPrev;
        m_pPrev = m_pNext = nullptr;
    }

private:
    T* Self() { return static_cast<T*>(this); }

    T* m_pPrev = nullptr;
    T* m_pNext = nullptr;
};
