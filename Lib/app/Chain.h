// An intrusive doubly linked ring node with a 32-bit priority. A node that belongs to no ring
// points to itself in both links; a ring is a circle of nodes through one node that serves as
// its head. Nodes are never copied: their links point at each other.
#pragma once

#include "Platform/win/WinTypes.h"

class CChain {
public:
    CChain() = default;
    // Destroying a node does not unlink it: its owner unlinks it first.
    virtual ~CChain() = default;
    CChain(const CChain&) = delete;
    CChain& operator=(const CChain&) = delete;

    CChain* Next() const { return m_pNext; }
    CChain* Prev() const { return m_pPrev; }
    // The object that holds this node as a member; null for a node that is itself the object.
    void* Owner() const { return m_pOwner; }
    void SetOwner(void* owner) { m_pOwner = owner; }
    DWORD GetPriority() const { return m_Priority; }
    void SetPriority(DWORD priority) { m_Priority = priority; }

    // Whether the node is in a ring with other nodes.
    bool IsLinked() const { return m_pNext != this; }

    // Takes the node out of whatever ring it is in, then puts it immediately before this node
    // (before set: on a head that is the ring's tail) or immediately after it. Returns the node.
    CChain* Link(CChain* node, bool before);

    // Called on a head: places the node in ascending priority order (unsigned), after every node
    // of equal priority, so equal priorities keep their order of arrival. The head's own priority
    // takes part in the comparison, so the head of an ordering ring has priority 0.
    void InsertByPriority(CChain* node);

    // Takes this node out of its ring; its neighbours close the gap and it stands alone.
    void Unlink();

private:
    CChain* m_pNext = this;
    CChain* m_pPrev = this;
    void* m_pOwner = nullptr;
    DWORD m_Priority = 0;
};
