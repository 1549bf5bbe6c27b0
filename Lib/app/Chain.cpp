#include "Lib/app/Chain.h"

void CChain::Unlink() {
    m_pPrev->m_pNext = m_pNext;
    m_pNext->m_pPrev = m_pPrev;
    m_pNext = this;
    m_pPrev = this;
}

CChain* CChain::Link(CChain* node, bool before) {
    if (!node || node == this) return node;
    node->Unlink();
    CChain* prev = before ? m_pPrev : this;
    CChain* next = before ? this : m_pNext;
    node->m_pPrev = prev;
    node->m_pNext = next;
    prev->m_pNext = node;
    next->m_pPrev = node;
    return node;
}

void CChain::InsertByPriority(CChain* node) {
    if (!node || node == this) return;
    // Out first, so that a node already in this ring never meets itself in the scan.
    node->Unlink();
    CChain* at = this;
    do {
        if (at->m_Priority > node->m_Priority) break;
        at = at->m_pNext;
    } while (at != this);
    at->Link(node, true);
}
