#include "Lib/app/MosaicAreaEs.h"

#include <new>

#include "Lib/app/Log.h"

RECT MosaicShapeBounds(const SMosaicShape& shape, INT ox, INT oy) {
    const INT* f = shape.field;
    switch (shape.kind) {
        case MOSAIC_SHAPE_CENTRED:
            return {ox + f[0] - f[2], oy + f[1] - f[3], ox + f[0] + f[2], oy + f[1] + f[3]};
        case MOSAIC_SHAPE_RECT:
            return {ox + f[0], oy + f[1], ox + f[0] + f[2], oy + f[1] + f[3]};
        default:
            return {0, 0, 0, 0};
    }
}

bool MosaicShapeOutside(const SMosaicShape* shape, const RECT* clip) {
    if (!clip) return false;
    if (!shape) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    const RECT r = MosaicShapeBounds(*shape);
    return r.left >= clip->right || r.right < clip->left || r.top >= clip->bottom || r.bottom < clip->top;
}

CEsMosaicArea::~CEsMosaicArea() {
    Release();
}

DWORD CEsMosaicArea::Create(DWORD poolSize, INT width, INT height) {
    if (width < 0 || height < 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_BAD_ARGUMENT;
    }
    Release();
    m_pHead = new (std::nothrow) SNode{};
    if (!m_pHead) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_NO_MEMORY;
    }
    m_pHead->prev = m_pHead->next = m_pHead;
    if (poolSize) {
        m_ppPool = new (std::nothrow) SNode*[poolSize];
        if (!m_ppPool) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            Release();
            return MOSAIC_NO_MEMORY;
        }
        m_PoolCapacity = poolSize;
        for (DWORD i = 0; i < poolSize; ++i) {
            SNode* node = new (std::nothrow) SNode{};
            if (!node) {
                Log(SRC_LOC, LOG_ERROR, u"error");
                Release();
                return MOSAIC_NO_MEMORY;
            }
            m_ppPool[m_FreeCount++] = node;
        }
    }
    m_Width = width;
    m_Height = height;
    return MOSAIC_OK;
}

void CEsMosaicArea::Release() {
    if (m_pHead) {
        for (SNode* node = m_pHead->next; node != m_pHead;) {
            SNode* next = node->next;
            delete node;
            node = next;
        }
        delete m_pHead;
        m_pHead = nullptr;
    }
    for (DWORD i = 0; i < m_FreeCount; ++i)
        delete m_ppPool[i];
    delete[] m_ppPool;
    m_ppPool = nullptr;
    m_FreeCount = 0;
    m_PoolCapacity = 0;
}

void CEsMosaicArea::RemoveAll() {
    if (!m_pHead) return;
    for (SNode* node = m_pHead->next; node != m_pHead;) {
        SNode* next = node->next;
        if (m_FreeCount < m_PoolCapacity) {
            m_ppPool[m_FreeCount++] = node;
        } else {
            delete node;
        }
        node = next;
    }
    m_pHead->prev = m_pHead->next = m_pHead;
}

DWORD CEsMosaicArea::SetScreenSize(INT width, INT height) {
    if (width < 0 || height < 0) return MOSAIC_BAD_ARGUMENT;
    m_Width = width;
    m_Height = height;
    return MOSAIC_OK;
}

DWORD CEsMosaicArea::AddShape(const SMosaicShape* shape) {
    if (!shape) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_BAD_ARGUMENT;
    }
    if (!m_pHead) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_NOT_CREATED;
    }
    const RECT r = MosaicShapeBounds(*shape);
    if (r.right <= 0 || r.left > m_Width || r.bottom <= 0 || r.top > m_Height) return MOSAIC_OK;
    SNode* node = m_FreeCount ? m_ppPool[--m_FreeCount] : new (std::nothrow) SNode{};
    if (!node) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_NO_MEMORY;
    }
    node->shape = *shape;
    node->prev = m_pHead->prev;
    node->next = m_pHead;
    m_pHead->prev->next = node;
    m_pHead->prev = node;
    return MOSAIC_OK;
}

DWORD CEsMosaicArea::AppendFrom(const CEsMosaicArea* source, const RECT* clip) {
    if (!source) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_BAD_ARGUMENT;
    }
    if (!source->m_pHead) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_NOT_CREATED;
    }
    // Up to the source's last shape as it was, so that appending an area to itself ends.
    const SNode* head = source->m_pHead;
    const SNode* last = head->prev;
    for (const SNode* node = head->next; node != head; node = node->next) {
        if (!MosaicShapeOutside(&node->shape, clip)) {
            const DWORD result = AddShape(&node->shape);
            if (result != MOSAIC_OK) {
                Log(SRC_LOC, LOG_ERROR, u"error");
                return result;
            }
        }
        if (node == last) break;
    }
    return MOSAIC_OK;
}

DWORD CEsMosaicArea::CopyFrom(const CEsMosaicArea* source, const RECT* clip) {
    if (source == this) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_BAD_ARGUMENT;
    }
    RemoveAll();
    return AppendFrom(source, clip);
}

DWORD CEsMosaicArea::GetCount() const {
    DWORD count = 0;
    if (m_pHead) {
        for (const SNode* node = m_pHead->next; node != m_pHead; node = node->next)
            ++count;
    }
    return count;
}
