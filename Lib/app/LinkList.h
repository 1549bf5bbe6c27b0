// A sorted, intrusive, doubly linked ring with a pool of free nodes.
//
// The list embeds a sentinel node that is the head of its ring; its nodes follow it, so users
// iterate from Head()->Next() back to Head(). Every node of a list points to the sentinel as its
// head. A free node links to itself and has no head: it is the head of its own ring of one.
//
// Order P decides where InsertNode puts a node: before the first node for which P(new key, its key)
// holds. With std::less the ring stays sorted by ascending key and equal keys keep their arrival
// order; with an order that always holds every new node goes to the front.
//
// A class may derive from the node type so that the object itself is linked; freeing such a node
// when the pool has no room deletes the object through the virtual destructor.
// No locks: one thread uses a list at a time.
#pragma once

#include <functional>
#include <new>

#include "Platform/win/WinTypes.h"

template <class K, class V, class P = std::less<K>>
class CLinkList;

template <class K, class V, class P = std::less<K>>
class CLinkListNode {
public:
    CLinkListNode() = default;
    // A node takes itself out of its ring when it goes.
    virtual ~CLinkListNode() { Unlink(); }
    CLinkListNode(const CLinkListNode&) = delete;
    CLinkListNode& operator=(const CLinkListNode&) = delete;

    const K& Key() const { return m_key; }
    V& Value() { return m_value; }
    const V& Value() const { return m_value; }
    CLinkListNode* Next() const { return m_pNext; }
    CLinkListNode* Prev() const { return m_pPrev; }
    // The ring's head; null when this node is itself the head of its ring.
    CLinkListNode* Head() const { return m_pHead; }
    // Whether the ring holds other nodes.
    bool IsLinked() const { return m_pNext != this; }

    // Takes the node out of its ring and links it just before this one, in this one's ring.
    void InsertBefore(CLinkListNode* node) {
        if (!node || node == this) return;
        node->Unlink();
        node->m_pPrev = m_pPrev;
        node->m_pNext = this;
        m_pPrev->m_pNext = node;
        m_pPrev = node;
        node->m_pHead = m_pHead ? m_pHead : this;
    }

    // Takes the node out of its ring; when it was the head, its successor heads the rest.
    // The node then stands alone without a head. Always true.
    bool Unlink() {
        if (!m_pHead && IsLinked()) {
            CLinkListNode* head = m_pNext;
            head->m_pHead = nullptr;
            for (CLinkListNode* n = head->m_pNext; n != this; n = n->m_pNext)
                n->m_pHead = head;
        }
        if (IsLinked()) {
            m_pPrev->m_pNext = m_pNext;
            m_pNext->m_pPrev = m_pPrev;
            m_pNext = this;
            m_pPrev = this;
        }
        m_pHead = nullptr;
        return true;
    }

private:
    friend class CLinkList<K, V, P>;

    K m_key{};
    V m_value{};
    CLinkListNode* m_pHead = nullptr;
    CLinkListNode* m_pNext = this;
    CLinkListNode* m_pPrev = this;
};

template <class K, class V, class P>
class CLinkList {
public:
    using Node = CLinkListNode<K, V, P>;

    CLinkList() = default;
    virtual ~CLinkList() { DeleteAll(); }
    CLinkList(const CLinkList&) = delete;
    CLinkList& operator=(const CLinkList&) = delete;

    // The sentinel: the list's nodes run from Head()->Next() back to Head().
    Node* Head() { return &m_head; }
    const Node* Head() const { return &m_head; }
    bool IsEmpty() const { return !m_head.IsLinked(); }
    DWORD GetPoolCapacity() const { return m_poolCapacity; }
    // Free nodes waiting in the pool.
    DWORD GetPoolCount() const { return m_poolCount; }

    // DeleteAll, then a pool of n new free nodes. False (after DeleteAll) when an allocation fails.
    bool ReservePool(DWORD n) {
        DeleteAll();
        if (n == 0) return true;
        m_ppPool = new (std::nothrow) Node*[n];
        if (!m_ppPool) return false;
        m_poolCapacity = n;
        while (m_poolCount < n) {
            Node* node = new (std::nothrow) Node;
            if (!node) {
                DeleteAll();
                return false;
            }
            m_ppPool[m_poolCount++] = node;
        }
        return true;
    }

    // The last pooled node, or a new one when the pool is empty; null when allocation fails.
    Node* AllocNode() {
        if (m_poolCount > 0) return m_ppPool[--m_poolCount];
        return new (std::nothrow) Node;
    }

    // Unlinks the node and keeps it in the pool while there is room, else deletes it.
    void FreeNode(Node* node) {
        if (!node || node == &m_head) return;
        node->Unlink();
        if (m_poolCount < m_poolCapacity) {
            m_ppPool[m_poolCount++] = node;
        } else {
            delete node;
        }
    }

    // A node with the value, placed by its key; null when no node could be had.
    Node* Insert(const K& key, const V& value) {
        Node* node = AllocNode();
        if (!node) return nullptr;
        node->m_value = value;
        return InsertNode(key, node);
    }

    // Stores the key, takes the node out of any ring and places it by the order. Returns the node.
    Node* InsertNode(const K& key, Node* node) {
        if (!node || node == &m_head) return nullptr;
        node->m_key = key;
        node->Unlink();
        Node* at = m_head.m_pNext;
        while (at != &m_head && !P()(key, at->m_key))
            at = at->m_pNext;
        at->InsertBefore(node);
        return node;
    }

    // Frees the node when it is in this list and answers the node that followed it (the sentinel
    // after the last); null, and nothing changes, when the node is not in this list.
    Node* Remove(Node* node) {
        for (Node* n = m_head.m_pNext; n != &m_head; n = n->m_pNext) {
            if (n != node) continue;
            Node* next = n->m_pNext;
            FreeNode(n);
            return next;
        }
        return nullptr;
    }

    // Frees every node, first to last.
    void RemoveAll() {
        while (m_head.m_pNext != &m_head)
            FreeNode(m_head.m_pNext);
    }

    // RemoveAll, then deletes the pooled nodes and the pool.
    void DeleteAll() {
        RemoveAll();
        for (DWORD i = 0; i < m_poolCount; ++i)
            delete m_ppPool[i];
        delete[] m_ppPool;
        m_ppPool = nullptr;
        m_poolCapacity = 0;
        m_poolCount = 0;
    }

private:
    Node m_head;
    Node** m_ppPool = nullptr;
    DWORD m_poolCapacity = 0;
    DWORD m_poolCount = 0;
};
