/*
 * Turns the parameter records behind a command into a level, one heap block of typed values, and
 * reads integers, texts and writable slots from it. ParamSetup works in two passes: InrPlanLevel
 * checks all records and adds up the text bytes without moving the cursor, then the builder fills
 * a block of that size. PushParamStack puts a level on the call stack, where later commands reach
 * it as their arguments. Variables and arguments are stored as indexes and resolved when read, so
 * their result depends on the variable arrays and the stack at that moment.
 */
#include "Common/cdreader/ParamAccess3.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "Common/cdreader/ParamLevel.h"
#include "Lib/app/Log.h"

// Lays out one block: the level's header, `count` value pointers, then the values, each text
// directly behind its own value. Both arguments must cover everything that Add will place.
bool CParamLevelBuilder::Begin(DWORD count, size_t textBytes) {
    const size_t size =
        sizeof(SParamStackFactor) + (sizeof(SParamValue*) + sizeof(SParamValue)) * count + textBytes;
    void* block = ::operator new(size, std::nothrow);
    if (!block) return false;
    // Texts are written whole as they are added; only the values need clearing.
    std::memset(block, 0, size - textBytes);
    m_level = static_cast<SParamStackFactor*>(block);
    m_level->count = count;
    m_level->blockSize = size;
    m_next = reinterpret_cast<BYTE*>(m_level->Values() + count);
    m_added = 0;
    return true;
}

// Checks no bounds; it relies on the count and text bytes given to Begin. The text's length and
// closing NUL are set here, its characters by the caller.
SParamValue* CParamLevelBuilder::Add(DWORD type, DWORD textLength) {
    auto* value = reinterpret_cast<SParamValue*>(m_next);
    m_next += sizeof(SParamValue);
    value->type = type;
    if (type == PARAM_TYPE_STRING) {
        value->length = textLength;
        value->Text()[textLength] = 0;
        m_next += ParamTextBytes(textLength);
    }
    m_level->Values()[m_added++] = value;
    return value;
}

// Hands the block to the caller, who frees it with FreeParamStackFactor; the builder lets go of
// it.
SParamStackFactor* CParamLevelBuilder::Finish() {
    SParamStackFactor* level = m_level;
    m_level = nullptr;
    return level;
}

// The pointers, values and texts share the level's block, so a single delete frees them all. Null
// is allowed.
void FreeParamStackFactor(SParamStackFactor* level) {
    ::operator delete(level);
}

void ClearParamStackList(CParamStackList* list) {
    if (!list) return;
    for (SParamStackFactor* level : *list)
        FreeParamStackFactor(level);
    list->clear();
}

CParamAccess3::~CParamAccess3() {
    ClearVariables();
}

void CParamAccess3::SetVariables(DWORD* globals, DWORD globalCount, DWORD split, DWORD* locals,
                                 DWORD localCount) {
    // Pushed levels hold variable indexes that were checked against the old arrays, so they are
    // dropped before the arrays change.
    ClearParamStackList(&m_stack);
    m_globals = globals;
    // A null array counts as empty, whatever count came with it, so InrVariable never indexes into
    // it.
    m_globalCount = globals ? globalCount : 0;
    m_split = split;
    m_locals = locals;
    m_localCount = locals ? localCount : 0;
}

void CParamAccess3::ClearVariables() {
    // With both counts at 0 every index resolves to null. Clearing the variables also empties the
    // call stack, which is how the destructor frees its levels.
    SetVariables(nullptr, 0, 0xFFFFFFFF, nullptr, 0);
}

DWORD* CParamAccess3::InrVariable(DWORD index) const {
    // With a split of 100, index 103 is local 3. An index below the split but past the globals
    // gives null and does not fall through to the locals.
    if (index < m_split) return index < m_globalCount ? m_globals + index : nullptr;
    const DWORD local = index - m_split;
    return local < m_localCount ? m_locals + local : nullptr;
}

// An argument's number is an index into the next level down. If value 0 of `from` is an argument
// with number 2, the answer is value 2 of the level below, or wherever that one leads. Null means
// that an index was missing or the stack ran out.
SParamValue* CParamAccess3::InrFollow(CParamStackList::const_iterator from, DWORD index) const {
    // Each step goes one level down, so a chain ends within the stack's depth.
    for (auto it = from; it != m_stack.end(); ++it) {
        SParamValue* value = (*it)->At(index);
        if (!value || value->type != PARAM_TYPE_ARGUMENT) return value;
        index = value->number;
    }
    return nullptr;
}

// Checks the n records after the command and adds up the bytes their texts will take.
HRESULT CParamAccess3::InrPlanLevel(DWORD n, size_t* textBytes) const {
    // Checked before any record is touched. It also ensures that GetRecord is not null whenever
    // the loop runs.
    if (n > m_cursor.GetRecordsAfter())
        return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"%u parameters pass the end of the stream at 0x%08x",
                     n, m_cursor.GetOffset());
    const BYTE* record = m_cursor.GetRecord();
    const CCdReader3Factor* reader = m_cursor.GetReader();
    const DWORD dataSize = reader->GetDataSize();
    // A local copy that makes the same moves as ParamSetup's data cursor will, so that continued
    // strings are checked at the place where they will be read.
    DWORD dataCursor = m_cursor.GetDataOffset();
    const SParamStackFactor* front = m_stack.empty() ? nullptr : m_stack.front();
    size_t text = 0;
    for (DWORD i = 1; i <= n; ++i) {
        record += CD_RECORD_SIZE;
        const WORD kind = CdGetU16(record);
        const WORD shortOperand = CdGetU16(record + 2);
        const DWORD longOperand = CdGetU32(record + 4);
        bool good = true;
        switch (kind) {
            case CD_PARAM_RECORD:
            case CD_PARAM_INT:
            case CD_PARAM_CELL:
                break;
            case CD_PARAM_DATA:
                good = longOperand <= dataSize;
                if (good) dataCursor = longOperand;
                break;
            case CD_PARAM_STRING:
                if (longOperand != CD_STRING_CONTINUES) dataCursor = longOperand;
                // With 100 data bytes, a string of 6 at 90 leaves the cursor at 96; a continued
                // string of 4 then fits, one of 5 is refused.
                good = dataCursor <= dataSize && dataSize - dataCursor >= shortOperand;
                if (good) {
                    dataCursor += shortOperand;
                    text += ParamTextBytes(shortOperand);
                }
                break;
            case CD_PARAM_VARIABLE:
                good = InrVariable(shortOperand) != nullptr;
                break;
            case CD_PARAM_ARGUMENT:
                // The new level is not on the stack yet, so its arguments count from the present
                // front. Once it is pushed, that front is the level below it and the same index
                // still fits.
                good = InrFollow(m_stack.begin(), longOperand) != nullptr;
                break;
            case CD_PARAM_COPY: {
                // A copy looks only at the front level and takes the value as it stands there; its
                // text needs room in the new level too.
                const SParamValue* source = front ? front->At(longOperand) : nullptr;
                good = source != nullptr;
                if (good && source->type == PARAM_TYPE_STRING) text += ParamTextBytes(source->length);
                // A copied argument index now counts from the front.
                if (good && source->type == PARAM_TYPE_ARGUMENT)
                    good = InrFollow(m_stack.begin(), source->number) != nullptr;
                break;
            }
            default:
                good = false;
                break;
        }
        if (!good)
            return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR,
                         u"parameter %u (kind %u, %u, 0x%08x) at 0x%08x is invalid", i,
                         static_cast<DWORD>(kind), static_cast<DWORD>(shortOperand), longOperand,
                         m_cursor.GetOffset());
    }
    *textBytes = text;
    return S_OK;
}

// Until the plan and the allocation have succeeded the cursor stays on the command and `out` is
// null. On success the cursor rests on the last parameter record, not behind it: from a command at
// 16 with two parameters it ends at 32, and one more Next reaches the following command.
HRESULT CParamAccess3::ParamSetup(SParamStackFactor** out, DWORD n) {
    if (!out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    *out = nullptr;
    if (!m_cursor.GetReader()) return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"no script");
    size_t textBytes = 0;
    const HRESULT hr = InrPlanLevel(n, &textBytes);
    if (FAILED(hr)) return hr;
    CParamLevelBuilder builder;
    if (!builder.Begin(n, textBytes))
        return LogHr(
            E_OUTOFMEMORY, SRC_LOC, LOG_ERROR,
            u"第 %d 引数 : long __thiscall CParamAccess3::ParamSetup(struct SParamStackFactor **,int)", 1);

    const BYTE* data = m_cursor.GetReader()->GetData();
    const DWORD dataSize = m_cursor.GetReader()->GetDataSize();
    const SParamStackFactor* front = m_stack.empty() ? nullptr : m_stack.front();
    for (DWORD i = 0; i < n; ++i) {
        // Cannot wrap to the start of the stream, as the plan found n records after the command.
        m_cursor.Next();
        const BYTE* record = m_cursor.GetRecord();
        const WORD shortOperand = CdGetU16(record + 2);
        const DWORD longOperand = CdGetU32(record + 4);
        switch (CdGetU16(record)) {
            case CD_PARAM_RECORD: {
                SParamValue* value = builder.Add(PARAM_TYPE_RECORD, 0);
                // Points past the kind at the 6 operand bytes inside the reader's block, so the
                // value lasts only as long as the loaded script.
                value->data = record + 2;
                value->length = CD_RECORD_SIZE - 2;
                break;
            }
            case CD_PARAM_DATA: {
                SParamValue* value = builder.Add(PARAM_TYPE_DATA, 0);
                value->data = data + longOperand;
                // A data parameter carries no length of its own, so it gets all that remains of
                // the block.
                value->length = dataSize - longOperand;
                // A following string marked CD_STRING_CONTINUES starts here, as the plan assumed.
                m_cursor.SeekData(longOperand);
                break;
            }
            case CD_PARAM_INT:
                builder.Add(PARAM_TYPE_INT, 0)->number = longOperand;
                break;
            case CD_PARAM_STRING: {
                if (longOperand != CD_STRING_CONTINUES) m_cursor.SeekData(longOperand);
                SParamValue* value = builder.Add(PARAM_TYPE_STRING, shortOperand);
                // The result needs no check: the plan has already tested this range.
                m_cursor.ReadString(value->Text(), shortOperand);
                break;
            }
            case CD_PARAM_VARIABLE:
                // Only the index is kept, so a later read sees the variable's value of that time.
                builder.Add(PARAM_TYPE_VARIABLE, 0)->number = shortOperand;
                break;
            case CD_PARAM_ARGUMENT:
                builder.Add(PARAM_TYPE_ARGUMENT, 0)->number = longOperand;
                break;
            case CD_PARAM_COPY: {
                const SParamValue* source = front->At(longOperand);
                SParamValue* value = builder.Add(source->type, source->length);
                if (source->type == PARAM_TYPE_STRING) {
                    // The extra byte takes the closing NUL along. The copy has its own text and
                    // outlives the level it came from.
                    std::memcpy(value->Text(), source->Text(), source->length + 1);
                } else {
                    value->length = source->length;
                    std::memcpy(&value->data, &source->data, sizeof value->data);  // the whole payload
                }
                break;
            }
            default:  // CD_PARAM_CELL; the plan refused every other kind
                builder.Add(PARAM_TYPE_CELL, 0)->number = longOperand;
                break;
        }
    }
    *out = builder.Finish();
    return S_OK;
}

LONG CParamAccess3::GetInt(DWORD i, const SParamStackFactor* level) const {
    const SParamValue* value = level ? level->At(i) : nullptr;
    // Starts at the stack's front, which fits a level that has not been pushed.
    if (value && value->type == PARAM_TYPE_ARGUMENT) value = InrFollow(m_stack.begin(), value->number);
    if (value) {
        switch (value->type) {
            case PARAM_TYPE_INT:
            case PARAM_TYPE_CELL:
                return static_cast<LONG>(value->number);
            case PARAM_TYPE_VARIABLE:
                if (const DWORD* slot = InrVariable(value->number)) return static_cast<LONG>(*slot);
                break;
            default:
                break;
        }
    }
    // A missing value, a text and an unresolved variable all end here; the caller cannot tell the
    // 0 from a real one.
    Log(SRC_LOC, LOG_ERROR, u"parameter %u has no integer value", i);
    return 0;
}

// Arguments are not followed here as they are in GetInt; a text handed on by CD_PARAM_COPY is a
// string of its own level. The pointer must not be used after the level is freed.
const char* CParamAccess3::GetString(DWORD i, const SParamStackFactor* level) const {
    const SParamValue* value = level ? level->At(i) : nullptr;
    if (!value) {
        Log(SRC_LOC, LOG_ERROR, u"parameter %u does not exist", i);
        return nullptr;
    }
    switch (value->type) {
        case PARAM_TYPE_STRING:
            return value->Text();
        case PARAM_TYPE_RECORD:
        case PARAM_TYPE_DATA:
            // Raw bytes in the reader's block, still as stored: nothing has unmasked them or added
            // a NUL.
            return reinterpret_cast<const char*>(value->data);
        default:
            Log(SRC_LOC, LOG_ERROR, u"parameter %u is no text : type %u", i, value->type);
            return nullptr;
    }
}

// Answers the place to write to: a variable's slot or the number inside a cell. Through an
// argument this can be a cell in a caller's level, so a write changes the caller's value. Plain
// integers and texts give null.
DWORD* CParamAccess3::ResolveRef(DWORD depth, SParamValue* value) {
    if (value && value->type == PARAM_TYPE_ARGUMENT) {
        auto it = m_stack.cbegin();
        // `depth` is 0 for a level that is not pushed and 1 for the front level itself, whose
        // arguments count from the level below. A depth beyond the stack ends in null.
        for (DWORD d = 0; d < depth && it != m_stack.cend(); ++d)
            ++it;
        value = InrFollow(it, value->number);
    }
    if (!value) return nullptr;
    if (value->type == PARAM_TYPE_VARIABLE) return InrVariable(value->number);
    if (value->type == PARAM_TYPE_CELL) return &value->number;
    return nullptr;
}

// Tells how many DWORDs may be used from `slot` on: slot 7 of 10 globals leaves 3.
DWORD CParamAccess3::GetSlotsFrom(const DWORD* slot) const {
    if (!slot) return 0;
    // Addresses are compared as integers, because ordering pointers into different arrays has no
    // defined result.
    const auto at = reinterpret_cast<std::uintptr_t>(slot);
    const auto inside = [at](const DWORD* values, DWORD count) -> DWORD {
        const auto begin = reinterpret_cast<std::uintptr_t>(values);
        if (!values || at < begin || at >= begin + static_cast<std::uintptr_t>(count) * sizeof(DWORD)) return 0;
        return count - static_cast<DWORD>((at - begin) / sizeof(DWORD));
    };
    if (const DWORD left = inside(m_globals, m_globalCount)) return left;
    if (const DWORD left = inside(m_locals, m_localCount)) return left;
    // In neither array, so it is taken as a cell, which is a single DWORD.
    return 1;
}

HRESULT CParamAccess3::PushParamStack() {
    SParamStackFactor* level = nullptr;
    const HRESULT hr = ParamSetup(&level, m_cursor.GetParamCount());
    if (FAILED(hr)) return hr;
    for (DWORD i = 0; i < level->count; ++i) {
        const DWORD type = level->At(i)->type;
        // These values point into the loaded script and would dangle if it were released while the
        // call is on the stack.
        if (type == PARAM_TYPE_RECORD || type == PARAM_TYPE_DATA) {
            FreeParamStackFactor(level);
            return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"call argument %u of type %u at 0x%08x", i, type,
                         m_cursor.GetOffset());
        }
    }
    try {
        m_stack.push_front(level);
    } catch (const std::bad_alloc&) {
        // The list took no ownership when its node could not be made, so the level is freed here.
        FreeParamStackFactor(level);
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// Ends every pointer into the front level, among them slots from ResolveRef and texts from
// GetString. A pop on an empty stack is logged and changes nothing.
void CParamAccess3::PopParamStack() {
    if (m_stack.empty()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    FreeParamStackFactor(m_stack.front());
    m_stack.pop_front();
}

HRESULT CParamCtrl3::Setup(DWORD n) {
    FreeParamStackFactor(m_level);
    // Reset before the access check, so that an early return does not leave a freed level behind.
    m_level = nullptr;
    if (!m_access) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return m_access->ParamSetup(&m_level, n);
}

DWORD CParamCtrl3::GetType(DWORD i) const {
    const SParamValue* value = m_level ? m_level->At(i) : nullptr;
    return value ? value->type : 0;
}

DWORD* CParamCtrl3::GetVarRef(DWORD i) {
    // Depth 0, because this level belongs to the control and is never on the call stack.
    return m_level ? m_access->ResolveRef(0, m_level->At(i)) : nullptr;
}

// Has to be asked while the cursor stands on the command. After a setup with parameters it stands
// on the last of them, and the same field would then give that record's short operand.
HRESULT GetCurrentCommandParamCount(const CParamAccess3* access, DWORD* count) {
    if (!access || !count) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    *count = access->GetCursor().GetParamCount();
    return S_OK;
}
