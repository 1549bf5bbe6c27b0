// The grammar of the skin file: the keyword tables and their handlers. Handlers reach the parse
// state through the database, the reader's user value; a refused row is logged and answers
// E_SKIN_BAD_ROW, which ends the reading.
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "Common/DirectGraphics/Functor/GsBlendFunc.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Lib/app/Log.h"

namespace AdvWindow {

namespace {

// One row of a lookup table. What the value means depends on the table: an enumerator, a flag bit
// to be combined with others, a stored number or an array index. Names are matched exactly, upper
// and lower case included.
struct SName {
    const WCHAR* name;
    DWORD value;
};

constexpr SName kAnchorModes[] = {
    {u"Begin", SKIN_ANCHOR_BEGIN}, {u"Center", SKIN_ANCHOR_CENTER}, {u"End", SKIN_ANCHOR_END}};
constexpr SName kOpacities[] = {{u"Base", SKIN_OPACITY_BASE}, {u"Frame", SKIN_OPACITY_FRAME}};
constexpr SName kBlends[] = {
    {u"Normal", GS_BLEND_NORMAL}, {u"Add", GS_BLEND_ADD}, {u"Sub", GS_BLEND_SUB}, {u"Multi", GS_BLEND_MULTI}};
constexpr SName kHSizings[] = {
    {u"Fixed", POLY_SIZE_H_FIXED}, {u"Stretch", POLY_SIZE_H_STRETCH}, {u"Wrap", POLY_SIZE_H_WRAP}};
constexpr SName kVSizings[] = {
    {u"Fixed", POLY_SIZE_V_FIXED}, {u"Stretch", POLY_SIZE_V_STRETCH}, {u"Wrap", POLY_SIZE_V_WRAP}};
// "Default" and "Gothic" both give face 0, which is also the face OnText starts from, so writing
// either has the same effect as leaving the FontFace row out.
constexpr SName kFontFaces[] = {{u"Default", 0}, {u"Gothic", 0}, {u"Mincho", 2}};
// "Default" is 600, the same as "SemiBold" and as the starting weight in OnText. "DontCare" is a
// separate entry that stores 0.
constexpr SName kFontWeights[] = {
    {u"Default", 600}, {u"DontCare", 0},    {u"Thin", 100},   {u"ExtraLight", 200},
    {u"Light", 300},   {u"Normal", 400},    {u"Medium", 500}, {u"SemiBold", 600},
    {u"Bold", 700},    {u"ExtraBold", 800}, {u"Heavy", 900},
};
constexpr SName kCharAlines[] = {{u"Start", 56}, {u"Center", 57}, {u"End", 58}, {u"Distribute", 59}};
constexpr SName kSkinOptions[] = {{u"NameExist", SKIN_OPTION_NAME_EXIST},
                                  {u"FaceExist", SKIN_OPTION_FACE_EXIST}};
// Each hidden name carries the kind number of its plain twin plus the WAIT_ICON_HIDDEN bit, and
// OnWaitIcon splits the two again. A new kind needs both entries with the same number, and the
// hidden bit must stay clear of the kind numbers.
constexpr SName kIconKinds[] = {
    {u"Push", 0},
    {u"Break", 1},
    {u"PageEnd", 2},
    {u"Auto", 3},
    {u"Skip", 4},
    {u"Fast", 5},
    {u"Voice", 6},
    {u"HiddenPush", WAIT_ICON_HIDDEN | 0},
    {u"HiddenBreak", WAIT_ICON_HIDDEN | 1},
    {u"HiddenPageEnd", WAIT_ICON_HIDDEN | 2},
    {u"HiddenAuto", WAIT_ICON_HIDDEN | 3},
    {u"HiddenSkip", WAIT_ICON_HIDDEN | 4},
    {u"HiddenFast", WAIT_ICON_HIDDEN | 5},
    {u"HiddenVoice", WAIT_ICON_HIDDEN | 6},
};
// Flag bits, not alternatives: OnIconOption joins the names of one row with OR, so an origin, a
// horizontal and a vertical name can stand together.
constexpr SName kPlacements[] = {
    {u"Screen", WAIT_ICON_ORIGIN_SCREEN},
    {u"Window", WAIT_ICON_ORIGIN_WINDOW},
    {u"TextEnd", WAIT_ICON_ORIGIN_TEXT_END},
    {u"HLeft", WAIT_ICON_H_LEFT},
    {u"HCenter", WAIT_ICON_H_CENTER},
    {u"HRight", WAIT_ICON_H_RIGHT},
    {u"VTop", WAIT_ICON_V_TOP},
    {u"VCenter", WAIT_ICON_V_CENTER},
    {u"VBottom", WAIT_ICON_V_BOTTOM},
};
// Row keywords of the blocks whose rows differ only by where they write.
constexpr SName kStatusNames[] = {{u"Ready", 0},       {u"Select", 1},        {u"Hold", 2},
                                  {u"Disable", 3},     {u"CheckedReady", 4},  {u"CheckedSelect", 5},
                                  {u"CheckedHold", 6}, {u"CheckedDisable", 7}};
// Maps the rows of kFrameBlock to slots of the variable layer's frame array. OnFrameMargin does
// not test the lookup, so a keyword added to the block must be added here too or it would write
// slot 0.
constexpr SName kFrameNames[] = {{u"Left", POLY_MARGIN_LEFT},       {u"Right", POLY_MARGIN_RIGHT},
                                 {u"Top", POLY_MARGIN_TOP},         {u"Bottom", POLY_MARGIN_BOTTOM},
                                 {u"HCenter", POLY_MARGIN_HCENTER}, {u"VCenter", POLY_MARGIN_VCENTER}};
constexpr SName kPartNames[] = {{u"TopLeft", POLY_PART_TOP_LEFT},
                                {u"TopRight", POLY_PART_TOP_RIGHT},
                                {u"BottomLeft", POLY_PART_BOTTOM_LEFT},
                                {u"BottomRight", POLY_PART_BOTTOM_RIGHT},
                                {u"Top", POLY_PART_TOP},
                                {u"Bottom", POLY_PART_BOTTOM},
                                {u"Left", POLY_PART_LEFT},
                                {u"Right", POLY_PART_RIGHT},
                                {u"Center", POLY_PART_CENTER}};
// Indexes into the variable layer's areaMargin array. The order is Left, Top, Right, Bottom,
// unlike the Left, Right, Top, Bottom listing of the frame names.
constexpr SName kEdgeNames[] = {{u"Left", 0}, {u"Top", 1}, {u"Right", 2}, {u"Bottom", 3}};
// Indexes into the local pointer array of OnNameSize; the numbers and that array must be changed
// together.
constexpr SName kSizeNames[] = {
    {u"LeftMargin", 0}, {u"RightMargin", 1}, {u"WidthMin", 2}, {u"WidthMax", 3}, {u"Height", 4}};

// Linear search for an exact name; the table's length comes from its type. On a miss *out is left
// untouched, and callers depend on that: some preset a value of 0, while others pass a field of
// the parse state directly and need it unchanged when the row is refused.
template <size_t N>
bool InrLookup(const SName (&table)[N], const WCHAR* name, DWORD* out) {
    for (const SName& entry : table) {
        // The string_view makes this a comparison of characters; two bare pointers would compare
        // addresses.
        if (std::u16string_view(entry.name) == name) {
            *out = entry.value;
            return true;
        }
    }
    return false;
}

// A refused row: logged at error level, and the reading ends.
template <class... A>
HRESULT InrRefuse(const SSrcLoc* location, const WCHAR* format, const A&... args) {
    return LogHr(E_SKIN_BAD_ROW, location, LOG_ERROR, format, args...);
}

// Decimal with an optional sign, read up to the first other character, as a C runtime reads it:
// a prefixed number ("0x10") reads as 0. Saturates at the 32-bit range.
LONGLONG InrNumber(const WCHAR* text) {
    const bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+') ++text;
    LONGLONG value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 + (*text - u'0');
        // The limit is one above INT_MAX so that "-2147483648" is read in full before the sign is
        // applied. Stopping here also bounds the value: "99999999999" stops after ten digits at
        // 9999999999, far inside 64 bits, and is clamped below to INT_MAX.
        if (value > static_cast<LONGLONG>(INT_MAX) + 1) break;
    }
    // The sign is applied before clamping, because the negative range reaches one further than the
    // positive. Text with no digits, such as an empty string or a lone "-", arrives here as 0, so
    // a caller that must tell that from a real 0 has to test the text itself.
    value = negative ? -value : value;
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value;
}

// The cast loses nothing, since InrNumber has already clamped the value to 32 bits. Argument 0 is
// the row's keyword, so the values of a row start at index 1.
LONG InrLong(const SDefArgs& args, DWORD index) {
    return static_cast<LONG>(InrNumber(args.At(index)));
}

// Stricter than InrNumber: an empty string, a sign or one stray character gives false. Callers use
// it to tell a number from a name before converting.
bool InrIsDigits(const WCHAR* text) {
    if (!*text) return false;
    for (; *text; ++text) {
        if (*text < u'0' || *text > u'9') return false;
    }
    return true;
}

// The cast is unchecked, so the user value given to the reader must have been a CSkinDatabase
// pointer when it became void*.
CSkinDatabase* InrDatabase(void* user) {
    return static_cast<CSkinDatabase*>(user);
}

// The database's parse state pointer is followed without a test, so it must be set for as long as
// handlers can run.
SSkinParseState& InrState(void* user) {
    return *InrDatabase(user)->m_pParseState;
}

// The "%s : 既に定義されています。" refusal of the row's keyword.
HRESULT InrDuplicate(const SDefArgs& args) {
    return InrRefuse(SRC_LOC, u"%s : 既に定義されています。", args.At(0));
}

// Reads two neighbouring arguments, the mode name at index and the offset after it, and writes
// *out only when the name is known. "Left Center 10" read at index 1 gives {SKIN_ANCHOR_CENTER,
// 10}. The message needs two %s places, for the keyword and then the bad name.
HRESULT InrReadAnchor(const SDefArgs& args, DWORD index, SSkinAnchor* out, const WCHAR* message) {
    DWORD mode = 0;
    if (!InrLookup(kAnchorModes, args.At(index), &mode))
        return InrRefuse(SRC_LOC, message, args.At(0), args.At(index));
    *out = {mode, InrLong(args, index + 1)};
    return S_OK;
}

// "Position" and "Face": X mode, X offset, Y mode, Y offset; the X name is checked first.
HRESULT InrReadAnchorPair(const SDefArgs& args, SSkinAnchor* x, SSkinAnchor* y) {
    constexpr const WCHAR* kMessage = u"%s : \"%s\" は無効な原点指定です。";
    // Both anchors are read into temporaries, so a bad Y name leaves the caller's X unchanged as
    // well.
    SSkinAnchor newX{}, newY{};
    HRESULT hr = InrReadAnchor(args, 1, &newX, kMessage);
    if (SUCCEEDED(hr)) hr = InrReadAnchor(args, 3, &newY, kMessage);
    if (FAILED(hr)) return hr;
    *x = newX;
    *y = newY;
    return S_OK;
}

// An opacity argument: digits only is a fixed opacity 0 to 255, else a name of the table.
HRESULT InrReadOpacity(const SDefArgs& args, DWORD* out) {
    const WCHAR* text = args.At(1);
    // Signed text is not digits only, so "-1" and "+5" fall through to the name table and are
    // refused there as unknown names.
    if (InrIsDigits(text)) {
        // One DWORD holds either form: a name is stored as its table value, a number is shifted up
        // by SKIN_OPACITY_FIXED. "128" is stored as SKIN_OPACITY_FIXED + 128, and "256" is
        // refused.
        const LONGLONG value = InrNumber(text);
        if (value > 255) return InrRefuse(SRC_LOC, u"%s : \"%s\" は無効な不透明度です。", args.At(0), text);
        *out = static_cast<DWORD>(value) + SKIN_OPACITY_FIXED;
        return S_OK;
    }
    if (!InrLookup(kOpacities, text, out))
        return InrRefuse(SRC_LOC, u"%s : \"%s\" は無効な不透明属性です。", args.At(0), text);
    return S_OK;
}

// The caller's field is handed straight to the lookup, which writes only on a match, so a refused
// name leaves the earlier blend in place.
HRESULT InrReadBlend(const SDefArgs& args, DWORD* out) {
    if (!InrLookup(kBlends, args.At(1), out))
        return InrRefuse(SRC_LOC, u"%s : \"%s\" は無効な合成方法です。", args.At(0), args.At(1));
    return S_OK;
}

// Checks the listed arguments and refuses at the first negative one. Callers run it before storing
// anything, partly because they cast to DWORD afterwards: -1 would turn into 4294967295. Zero
// passes.
HRESULT InrNotNegative(const SDefArgs& args, std::initializer_list<DWORD> indexes) {
    for (DWORD index : indexes) {
        if (InrNumber(args.At(index)) < 0)
            return InrRefuse(SRC_LOC, u"%s : 不の値は指定できません。", args.At(0));
    }
    return S_OK;
}

// A value of -32768 to 32767.
HRESULT InrReadShort(const SDefArgs& args, DWORD index, SHORT* out) {
    const LONGLONG value = InrNumber(args.At(index));
    // The range is tested on the wide value before narrowing; 40000 cast straight to SHORT would
    // come out as -25536.
    if (value < SHRT_MIN || value > SHRT_MAX) return InrRefuse(SRC_LOC, u"%s : 無効な値です。", args.At(0));
    *out = static_cast<SHORT>(value);
    return S_OK;
}

// ---- Window blocks

SSkinWindowParseState& InrWindow(void* user) {
    // The message, name and face windows share this one record, which works because only one
    // window block is open at a time. Its window pointer is null between blocks, so handlers that
    // follow it may be listed only in tables nested inside a window block.
    return InrState(user).window;
}

// The size goes straight to the window and is not held in the parse state, so there is nothing
// left to commit when the block ends.
HRESULT OnMinSize(const SDefArgs& args, DWORD, void* user) {
    const SIZE size{InrLong(args, 1), InrLong(args, 2)};
    InrWindow(user).window->SetMinSize(&size);
    return S_OK;
}

HRESULT OnMaxSize(const SDefArgs& args, DWORD, void* user) {
    const SIZE size{InrLong(args, 1), InrLong(args, 2)};
    InrWindow(user).window->SetMaxSize(&size);
    return S_OK;
}

HRESULT OnDefaultSize(const SDefArgs& args, DWORD, void* user) {
    const SIZE size{InrLong(args, 1), InrLong(args, 2)};
    // Unlike the minimum and maximum, this setter's result becomes the row's result, so a size it
    // refuses fails the row.
    return InrWindow(user).window->SetDefaultSize(&size);
}

HRESULT OnText(const SDefArgs& args, DWORD, void* user) {
    SSkinWindowParseState& w = InrWindow(user);
    // The flag is cleared whenever a window block opens, so the limit is one Text block per
    // window, not per skin.
    if (w.flags & SKIN_WINDOW_FLAG_TEXT) return InrDuplicate(args);
    w.flags |= SKIN_WINDOW_FLAG_TEXT;
    // Loads the working copy that the rows of the block edit and OnTextEnd hands back. Fields that
    // are not overwritten below, such as the font sizes and the area margin, keep what this call
    // supplied unless a row sets them.
    w.window->GetTextInfo(&w.text);
    w.text.textFontWeight = 600;
    w.text.rubyFontWeight = 600;
    // The three feed times start at -1 and stay there when their rows are absent. The rows accept
    // negative numbers, so a file can also write -1 explicitly.
    w.text.charFeedTime = -1;
    w.text.pageFeedTimeBase = -1;
    w.text.pageFeedTimePerChar = -1;
    w.text.fontFace = 0;
    return S_OK;
}

// The commit of the block: until this call the rows have changed only the working copy. A failure
// is returned as the result of the end row.
HRESULT OnTextEnd(const SDefArgs&, DWORD, void* user) {
    SSkinWindowParseState& w = InrWindow(user);
    return w.window->SetTextInfo(&w.text);
}

HRESULT OnTextAreaMargin(const SDefArgs& args, DWORD, void* user) {
    for (DWORD i = 0; i < 4; ++i)
        InrWindow(user).text.areaMargin[i] = InrLong(args, i + 1);
    return S_OK;
}

HRESULT OnFontFace(const SDefArgs& args, DWORD, void* user) {
    DWORD face = 0;
    if (!InrLookup(kFontFaces, args.At(1), &face))
        return InrRefuse(SRC_LOC, u"%s : \"%s\" は無効なフォントフェイスです。", args.At(0), args.At(1));
    InrWindow(user).text.fontFace = static_cast<LONG>(face);
    return S_OK;
}

HRESULT InrReadFontSize(const SDefArgs& args, SHORT* out) {
    const LONGLONG value = InrNumber(args.At(1));
    // Both ends are allowed: 1 and 32767 are stored, 0 and 32768 are refused. The upper limit is
    // what keeps the cast to SHORT exact.
    if (value < 1 || value > SHRT_MAX)
        return InrRefuse(SRC_LOC, u"%s : サイズは %u ～ %u の範囲で指定してください。", args.At(0), 1u,
                         DWORD{SHRT_MAX});
    *out = static_cast<SHORT>(value);
    return S_OK;
}

// Weights are taken by name only; a numeral such as 700 is not in the table and is refused.
HRESULT InrReadFontWeight(const SDefArgs& args, SHORT* out) {
    DWORD weight = 0;
    if (!InrLookup(kFontWeights, args.At(1), &weight))
        return InrRefuse(SRC_LOC, u"%s : \"%s\" は無効なフォントウェイトです。", args.At(0), args.At(1));
    *out = static_cast<SHORT>(weight);
    return S_OK;
}

HRESULT OnTextFontSize(const SDefArgs& args, DWORD, void* user) {
    return InrReadFontSize(args, &InrWindow(user).text.textFontSize);
}

HRESULT OnRubyFontSize(const SDefArgs& args, DWORD, void* user) {
    return InrReadFontSize(args, &InrWindow(user).text.rubyFontSize);
}

HRESULT OnTextFontWeight(const SDefArgs& args, DWORD, void* user) {
    return InrReadFontWeight(args, &InrWindow(user).text.textFontWeight);
}

HRESULT OnRubyFontWeight(const SDefArgs& args, DWORD, void* user) {
    return InrReadFontWeight(args, &InrWindow(user).text.rubyFontWeight);
}

HRESULT OnLineSpace(const SDefArgs& args, DWORD, void* user) {
    return InrReadShort(args, 1, &InrWindow(user).text.lineSpace);
}

HRESULT OnLineHeight(const SDefArgs& args, DWORD, void* user) {
    const WCHAR* text = args.At(1);
    SHORT& out = InrWindow(user).text.lineHeight;
    // The argument type counts as well as the text: "Default" given as something other than an
    // identifier goes on to the digits test and is refused there. The stored -1 cannot collide
    // with a written height, since signed numbers are refused below.
    if (args.TypeAt(1) == DEF_ARG_IDENTIFIER && std::u16string_view(text) == u"Default") {
        out = -1;
        return S_OK;
    }
    if (!InrIsDigits(text)) return InrRefuse(SRC_LOC, u"%s : \"%s\" は無効な指定です。", args.At(0), text);
    const LONGLONG value = InrNumber(text);
    if (value > SHRT_MAX)
        return InrRefuse(SRC_LOC, u"%s : 0 ～ %u の範囲内で指定してください。", args.At(0), DWORD{SHRT_MAX});
    out = static_cast<SHORT>(value);
    return S_OK;
}

HRESULT OnCharSpace(const SDefArgs& args, DWORD, void* user) {
    return InrReadShort(args, 1, &InrWindow(user).text.charSpace);
}

HRESULT OnCharAline(const SDefArgs& args, DWORD, void* user) {
    DWORD aline = 0;
    if (!InrLookup(kCharAlines, args.At(1), &aline))
        return InrRefuse(SRC_LOC, u"%s : \"%s\" は無効な文字揃え指定です。", args.At(0), args.At(1));
    InrWindow(user).text.charAline = static_cast<SHORT>(aline);
    return S_OK;
}

HRESULT OnCharFeedTime(const SDefArgs& args, DWORD, void* user) {
    return InrReadShort(args, 1, &InrWindow(user).text.charFeedTime);
}

HRESULT OnPageFeedTime(const SDefArgs& args, DWORD, void* user) {
    SSkinTextInfo& text = InrWindow(user).text;
    SHORT base = 0, perChar = 0;
    // Both values are read into locals first, so a bad second value does not leave a new base
    // paired with the old time per character.
    HRESULT hr = InrReadShort(args, 1, &base);
    if (SUCCEEDED(hr)) hr = InrReadShort(args, 2, &perChar);
    if (FAILED(hr)) return hr;
    text.pageFeedTimeBase = base;
    text.pageFeedTimePerChar = perChar;
    return S_OK;
}

HRESULT OnVariable(const SDefArgs&, DWORD, void* user) {
    // Every Variable block starts from a fresh record, so nothing carries over from the block
    // before it. There is no duplicate check: a window can have several such blocks, and each one
    // adds a layer when it ends.
    InrWindow(user).variable = NewVariableLayerInfo();
    return S_OK;
}

HRESULT OnVariableEnd(const SDefArgs&, DWORD, void* user) {
    // The layer reaches the window only here, so layers are added in the order in which their
    // blocks end in the file, Variable and Fixed ones mixed.
    SSkinWindowParseState& w = InrWindow(user);
    return w.window->AddLayer(&w.variable);
}

HRESULT OnFixed(const SDefArgs&, DWORD, void* user) {
    InrWindow(user).fixed = NewFixedLayerInfo();
    return S_OK;
}

HRESULT OnFixedEnd(const SDefArgs&, DWORD, void* user) {
    SSkinWindowParseState& w = InrWindow(user);
    return w.window->AddLayer(&w.fixed);
}

constexpr const WCHAR* kBadSpec = u"%s : \"%s\" は無効な指定です。";

HRESULT OnVariableEdge(const SDefArgs& args, DWORD, void* user) {
    DWORD edge = 0;
    // The result can be ignored because the handler is bound only to the four rows of
    // kVariableAreaMargin, all present in kEdgeNames. "Right End -8" finds edge 2 and sets
    // areaMargin[2] to {SKIN_ANCHOR_END, -8}.
    InrLookup(kEdgeNames, args.At(0), &edge);
    return InrReadAnchor(args, 1, &InrWindow(user).variable.areaMargin[edge], kBadSpec);
}

HRESULT OnFixedEdge(const SDefArgs& args, DWORD, void* user) {
    SFixedLayerInfo& fixed = InrWindow(user).fixed;
    // Only "Left" and "Top" rows lead here, so whatever is not "Left" goes to y. A further row in
    // kFixedAreaMargin would need its own case.
    return InrReadAnchor(args, 1, std::u16string_view(args.At(0)) == u"Left" ? &fixed.x : &fixed.y, kBadSpec);
}

HRESULT OnVariableMaxSize(const SDefArgs& args, DWORD, void* user) {
    InrWindow(user).variable.maxSize = {InrLong(args, 1), InrLong(args, 2)};
    return S_OK;
}

HRESULT OnVariableMinSize(const SDefArgs& args, DWORD, void* user) {
    InrWindow(user).variable.minSize = {InrLong(args, 1), InrLong(args, 2)};
    return S_OK;
}

HRESULT OnVariableOpacity(const SDefArgs& args, DWORD, void* user) {
    return InrReadOpacity(args, &InrWindow(user).variable.opacity);
}

HRESULT OnFixedOpacity(const SDefArgs& args, DWORD, void* user) {
    return InrReadOpacity(args, &InrWindow(user).fixed.opacity);
}

HRESULT OnVariableBlend(const SDefArgs& args, DWORD, void* user) {
    return InrReadBlend(args, &InrWindow(user).variable.blend);
}

HRESULT OnFixedBlend(const SDefArgs& args, DWORD, void* user) {
    return InrReadBlend(args, &InrWindow(user).fixed.blend);
}

HRESULT OnVariableImage(const SDefArgs& args, DWORD, void* user) {
    // The check has to come before the cast to DWORD, which would turn a negative number into a
    // huge image number.
    const HRESULT hr = InrNotNegative(args, {1});
    if (SUCCEEDED(hr)) InrWindow(user).variable.image = static_cast<DWORD>(InrLong(args, 1));
    return hr;
}

HRESULT OnFixedImage(const SDefArgs& args, DWORD, void* user) {
    // The image number, width and height must not be negative; the source position in arguments 2
    // and 3 is left unchecked. All checks come before the first store, so a refused row changes
    // nothing.
    const HRESULT hr = InrNotNegative(args, {1, 4, 5});
    if (FAILED(hr)) return hr;
    SFixedLayerInfo& fixed = InrWindow(user).fixed;
    fixed.image = static_cast<DWORD>(InrLong(args, 1));
    fixed.srcX = InrLong(args, 2);
    fixed.srcY = InrLong(args, 3);
    fixed.width = InrLong(args, 4);
    fixed.height = InrLong(args, 5);
    return S_OK;
}

HRESULT OnVariableStatusOffset(const SDefArgs&, DWORD, void* user) {
    SSkinWindowParseState& w = InrWindow(user);
    // Points the shared status rows at this layer's own array, which lets OnStatus and
    // kStatusOffsetBlock serve both kinds of layer. The pointer leads into the working copy and is
    // meant to live only until the block ends.
    w.statusTarget = w.variable.statusOffset;
    return S_OK;
}

HRESULT OnFixedStatusOffset(const SDefArgs&, DWORD, void* user) {
    SSkinWindowParseState& w = InrWindow(user);
    w.statusTarget = w.fixed.statusOffset;
    return S_OK;
}

HRESULT OnStatusOffsetEnd(const SDefArgs&, DWORD, void* user) {
    // Cleared so that the pointer does not outlast the block and lead a later row into the wrong
    // layer.
    InrWindow(user).statusTarget = nullptr;
    return S_OK;
}

HRESULT OnStatus(const SDefArgs& args, DWORD, void* user) {
    DWORD status = 0;
    InrLookup(kStatusNames, args.At(0), &status);
    // Needs statusTarget set by the opening of the block. "CheckedReady 2 -1" finds status 4 and
    // stores {2, -1} in that slot; negative offsets are allowed.
    InrWindow(user).statusTarget[status] = {InrLong(args, 1), InrLong(args, 2)};
    return S_OK;
}

HRESULT OnFrameMargin(const SDefArgs& args, DWORD, void* user) {
    const HRESULT hr = InrNotNegative(args, {1});
    if (FAILED(hr)) return hr;
    DWORD margin = 0;
    InrLookup(kFrameNames, args.At(0), &margin);
    // Reached only with a value of 0 or more, so the cast keeps it. "Top 12" sets
    // frame[POLY_MARGIN_TOP] to 12.
    InrWindow(user).variable.frame[margin] = static_cast<DWORD>(InrLong(args, 1));
    return S_OK;
}

// Every check runs and logs before the row fails; nothing is stored then.
HRESULT OnPart(const SDefArgs& args, DWORD, void* user) {
    bool refused = false;
    if (InrNumber(args.At(1)) < 0 || InrNumber(args.At(2)) < 0) {
        Log(SRC_LOC, LOG_ERROR, u"%s : サイズに不の値は指定できません。", args.At(0));
        refused = true;
    }
    DWORD horizontal = 0, vertical = 0;
    // Both lookups run as array initialisers. Joined with &&, an unknown horizontal name would
    // skip the vertical one and its mistake would go unlogged.
    const bool known[] = {InrLookup(kHSizings, args.At(3), &horizontal),
                          InrLookup(kVSizings, args.At(4), &vertical)};
    for (DWORD i = 0; i < 2; ++i) {
        if (!known[i]) {
            // Arguments 3 and 4 are the horizontal and vertical names, in the same order as the
            // array, so 3 + i is the one that failed.
            Log(SRC_LOC, LOG_ERROR, u"%s : \"%s\" は無効なサイジング指定です。", args.At(0), args.At(3 + i));
            refused = true;
        }
    }
    // The messages are already in the log, so the code is returned directly; InrRefuse would add
    // another entry.
    if (refused) return E_SKIN_BAD_ROW;
    DWORD part = 0;
    InrLookup(kPartNames, args.At(0), &part);
    // The two sizing values share one field and need separate bits. "TopLeft 16 8 Fixed Wrap"
    // stores {16, 8, POLY_SIZE_H_FIXED | POLY_SIZE_V_WRAP}.
    InrWindow(user).variable.parts[part] = {InrLong(args, 1), InrLong(args, 2), horizontal | vertical};
    return S_OK;
}

// ---- Skin level

HRESULT OnSkin(const SDefArgs& args, DWORD, void* user) {
    CSkinDatabase* db = InrDatabase(user);
    SSkinParseState& s = InrState(user);
    const WCHAR* name = args.At(1);
    // A name of exactly SKIN_NAME_MAX characters passes. A longer one fails with E_FAIL, not with
    // the bad row code.
    if (std::char_traits<WCHAR>::length(name) > SKIN_NAME_MAX) return LogAndPass(SRC_LOC, E_FAIL);
    // Compares with every skin the database holds at this point, before the new one is added;
    // afterwards the new skin would match its own name.
    for (DWORD i = 0; i < db->GetSkinCount(); ++i) {
        if (std::u16string_view(db->GetSkin(i)->GetName()) == name) return InrDuplicate(args);
    }
    CSkinInfo* skin = db->AddSkin(name);
    if (!skin) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    s.skin = skin;
    // The flags record which blocks the current skin has had. Without this reset, a second skin's
    // MessageWindow would be refused as a duplicate of the first skin's.
    s.skinFlags = 0;
    s.window.window = nullptr;
    s.iconKind = WAIT_ICON_NONE;
    return S_OK;
}

HRESULT OnSkinEnd(const SDefArgs&, DWORD, void* user) {
    // With the pointer cleared, a skin row outside a block is reported by InrSkin and cannot
    // change the finished skin.
    InrState(user).skin = nullptr;
    return S_OK;
}

// The current skin, or E_FAIL (logged) outside a Skin block.
CSkinInfo* InrSkin(void* user) {
    CSkinInfo* skin = InrState(user).skin;
    // The caller gets null and must itself return E_FAIL; this function only writes the log entry.
    if (!skin) Log(SRC_LOC, LOG_ERROR, u"error : no skin");
    return skin;
}

HRESULT OnOption(const SDefArgs& args, DWORD, void* user) {
    CSkinInfo* skin = InrSkin(user);
    if (!skin) return E_FAIL;
    // The flags are gathered first and set in one call, so a bad name in the row leaves the skin's
    // options as they were. A row without names passes 0.
    DWORD options = 0;
    for (DWORD i = 1; i < args.Count(); ++i) {
        DWORD flag = 0;
        if (!InrLookup(kSkinOptions, args.At(i), &flag))
            return InrRefuse(SRC_LOC, u"%s : %s は無効なフラグです。", args.At(0), args.At(i));
        options |= flag;
    }
    skin->SetOptions(options);
    return S_OK;
}

HRESULT OnDefaultPosition(const SDefArgs& args, DWORD, void* user) {
    CSkinInfo* skin = InrSkin(user);
    if (!skin) return E_FAIL;
    skin->SetDefaultPosition(InrLong(args, 1), InrLong(args, 2));
    return S_OK;
}

HRESULT OnImageSet(const SDefArgs& args, DWORD, void* user) {
    CSkinInfo* skin = InrSkin(user);
    if (!skin) return E_FAIL;
    SSkinParseState& s = InrState(user);
    if (s.skinFlags & SKIN_FLAG_IMAGE_SET) return InrDuplicate(args);
    const WCHAR* name = args.At(1);
    if (std::char_traits<WCHAR>::length(name) > SKIN_NAME_MAX) return LogAndPass(SRC_LOC, E_FAIL);
    // The name is registered with the database as well as stored in the skin. A negative result
    // means failure and is answered as out of memory.
    if (InrDatabase(user)->AddImageSet(name) < 0) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    const HRESULT hr = skin->SetImageSetName(name);
    if (FAILED(hr)) return hr;
    // Set only after both calls have succeeded, whereas the window blocks set their flag as soon
    // as they open.
    s.skinFlags |= SKIN_FLAG_IMAGE_SET;
    return S_OK;
}

// Opening of a window block: the duplicate check, then the window becomes current.
HRESULT InrOpenWindow(const SDefArgs& args, void* user, DWORD flag, CWindowSkinInfo CSkinInfo::*window) {
    CSkinInfo* skin = InrSkin(user);
    if (!skin) return E_FAIL;
    SSkinParseState& s = InrState(user);
    if (s.skinFlags & flag) return InrDuplicate(args);
    s.skinFlags |= flag;
    // The member pointer picks which of the skin's windows becomes current, so the same routine
    // opens all three kinds. The handlers inside the block then work without knowing which one it
    // is.
    s.window.window = &(skin->*window);
    // Clears the per-window flags so that this window may have its own Text block even if the
    // previous one had one too.
    s.window.flags = 0;
    return S_OK;
}

HRESULT OnMessageWindow(const SDefArgs& args, DWORD, void* user) {
    return InrOpenWindow(args, user, SKIN_FLAG_MESSAGE_WINDOW, &CSkinInfo::m_MessageWindow);
}

HRESULT OnWindowEnd(const SDefArgs&, DWORD, void* user) {
    // Nothing is committed here, because the sizes, text and layers were handed to the window as
    // their own rows or blocks ended.
    InrWindow(user).window = nullptr;
    return S_OK;
}

HRESULT OnNameWindow(const SDefArgs& args, DWORD, void* user) {
    const HRESULT hr = InrOpenWindow(args, user, SKIN_FLAG_NAME_WINDOW, &CSkinInfo::m_NameWindow);
    if (FAILED(hr)) return hr;
    SSkinParseState& s = InrState(user);
    // Done only after the window has opened. A block without a Position row then ends with zeroed
    // anchors, not with those of the skin before.
    s.namePositionX = {};
    s.namePositionY = {};
    return S_OK;
}

HRESULT OnNameWindowEnd(const SDefArgs&, DWORD, void* user) {
    SSkinParseState& s = InrState(user);
    CSkinInfo* skin = InrSkin(user);
    if (!skin) return E_FAIL;
    // The position is passed on first; if the skin refuses it, the part's margins and sizes are
    // not written.
    const HRESULT hr = skin->SetNamePosition(&s.namePositionX, &s.namePositionY);
    if (FAILED(hr)) return hr;
    SNameWindowSkin& part = skin->m_NamePart;
    part.leftMargin = s.nameLeftMargin;
    part.rightMargin = s.nameRightMargin;
    part.widthMin = s.nameWidthMin;
    part.widthMax = s.nameWidthMax;
    part.height = s.nameHeight;
    s.window.window = nullptr;
    return S_OK;
}

HRESULT OnFaceWindow(const SDefArgs& args, DWORD, void* user) {
    const HRESULT hr = InrOpenWindow(args, user, SKIN_FLAG_FACE_WINDOW, &CSkinInfo::m_FaceWindow);
    if (FAILED(hr)) return hr;
    SSkinParseState& s = InrState(user);
    // All four anchors start at zero for each block, so leaving out Position or Face does not
    // bring back an earlier skin's values.
    s.facePositionX = s.facePositionY = s.faceX = s.faceY = {};
    return S_OK;
}

HRESULT OnFaceWindowEnd(const SDefArgs&, DWORD, void* user) {
    SSkinParseState& s = InrState(user);
    CSkinInfo* skin = InrSkin(user);
    if (!skin) return E_FAIL;
    HRESULT hr = skin->SetFacePosition(&s.facePositionX, &s.facePositionY);
    // The image position is set only when the window position was accepted, and the first failure
    // is the one returned.
    if (SUCCEEDED(hr)) hr = skin->SetFaceImagePosition(&s.faceX, &s.faceY);
    if (FAILED(hr)) return hr;
    s.window.window = nullptr;
    return S_OK;
}

HRESULT OnNamePosition(const SDefArgs& args, DWORD, void* user) {
    SSkinParseState& s = InrState(user);
    return InrReadAnchorPair(args, &s.namePositionX, &s.namePositionY);
}

HRESULT OnNameSize(const SDefArgs& args, DWORD, void* user) {
    SSkinParseState& s = InrState(user);
    // The order must match the numbers in kSizeNames. "WidthMax 320" finds 3 and so sets
    // nameWidthMax. The values wait in the parse state until OnNameWindowEnd copies them to the
    // skin.
    LONG* const fields[] = {&s.nameLeftMargin, &s.nameRightMargin, &s.nameWidthMin, &s.nameWidthMax,
                            &s.nameHeight};
    DWORD field = 0;
    InrLookup(kSizeNames, args.At(0), &field);
    *fields[field] = InrLong(args, 1);
    return S_OK;
}

HRESULT OnFacePosition(const SDefArgs& args, DWORD, void* user) {
    SSkinParseState& s = InrState(user);
    return InrReadAnchorPair(args, &s.facePositionX, &s.facePositionY);
}

HRESULT OnFaceImage(const SDefArgs& args, DWORD, void* user) {
    SSkinParseState& s = InrState(user);
    return InrReadAnchorPair(args, &s.faceX, &s.faceY);
}

// ---- Wait icons

HRESULT OnWaitIcon(const SDefArgs& args, DWORD, void* user) {
    CSkinInfo* skin = InrSkin(user);
    if (!skin) return E_FAIL;
    SSkinParseState& s = InrState(user);
    DWORD value = 0;
    if (!InrLookup(kIconKinds, args.At(1), &value))
        return InrRefuse(SRC_LOC, u"%s : %s は無効な名前です。", args.At(0), args.At(1));
    const bool hidden = (value & WAIT_ICON_HIDDEN) != 0;
    const DWORD kind = value & ~WAIT_ICON_HIDDEN;
    // Hidden and plain icons of the same kind get different bits. "HiddenSkip" is WAIT_ICON_HIDDEN
    // | 4: hidden is true, kind is 4, and the bit is 4 above SKIN_FLAG_HIDDEN_ICON_SHIFT. The bit
    // ranges that start at the two shifts must not overlap each other or the other skin flags.
    const DWORD flag = 1u << ((hidden ? SKIN_FLAG_HIDDEN_ICON_SHIFT : SKIN_FLAG_ICON_SHIFT) + kind);
    // The only refusal after which reading goes on: the later block replaces the earlier.
    if (s.skinFlags & flag)
        Log(SRC_LOC, LOG_ERROR, u"%s : %s は既に定義されています。", args.At(0), args.At(1));
    s.skinFlags |= flag;
    // True selects the plain set and false the hidden one; the same pair of set and kind is used
    // again when the block ends.
    s.iconSet = !hidden;
    s.iconKind = kind;
    // Loads the icon's present values for the rows to edit. Only the frame count and interval are
    // then overwritten, so a block without Animation rows gets 1 frame and an interval of 100.
    skin->GetWaitIcon(s.iconSet, kind, &s.icon);
    s.icon.frameCount = 1;
    s.icon.frameInterval = 100;
    return S_OK;
}

HRESULT OnWaitIconEnd(const SDefArgs&, DWORD, void* user) {
    CSkinInfo* skin = InrSkin(user);
    if (!skin) return E_FAIL;
    SSkinParseState& s = InrState(user);
    const HRESULT hr = skin->SetWaitIcon(s.iconSet, s.iconKind, &s.icon);
    if (FAILED(hr)) return hr;
    // Goes back to the idle values NewSkinParseState starts with. On a failure above they are left
    // as they were.
    s.iconKind = WAIT_ICON_NONE;
    s.iconSet = true;
    return S_OK;
}

HRESULT OnIconOption(const SDefArgs& args, DWORD, void* user) {
    SWaitIconInfo& icon = InrState(user).icon;
    // Cleared first, so a second Option row replaces the first and does not add to it. Flags go
    // straight into the working copy, and a bad name can leave some set there, but the skin is
    // changed only by OnWaitIconEnd.
    icon.placement = 0;
    for (DWORD i = 1; i < args.Count(); ++i) {
        DWORD flag = 0;
        if (!InrLookup(kPlacements, args.At(i), &flag))
            return InrRefuse(SRC_LOC, kBadSpec, args.At(0), args.At(i));
        icon.placement |= flag;
    }
    return S_OK;
}

HRESULT OnIconEdge(const SDefArgs& args, DWORD, void* user) {
    SWaitIconInfo& icon = InrState(user).icon;
    // Bound to the "Left" and "Top" rows only, so the second choice always means "Top".
    return InrReadAnchor(args, 1, std::u16string_view(args.At(0)) == u"Left" ? &icon.x : &icon.y, kBadSpec);
}

HRESULT OnIconOpacity(const SDefArgs& args, DWORD, void* user) {
    return InrReadOpacity(args, &InrState(user).icon.opacity);
}

HRESULT OnIconBlend(const SDefArgs& args, DWORD, void* user) {
    return InrReadBlend(args, &InrState(user).icon.blend);
}

HRESULT OnIconImage(const SDefArgs& args, DWORD, void* user) {
    // The same rule as for a fixed layer: the source position may be negative, while the image
    // number and the size may not.
    const HRESULT hr = InrNotNegative(args, {1, 4, 5});
    if (FAILED(hr)) return hr;
    SWaitIconInfo& icon = InrState(user).icon;
    icon.image = static_cast<DWORD>(InrLong(args, 1));
    icon.srcX = InrLong(args, 2);
    icon.srcY = InrLong(args, 3);
    icon.width = InrLong(args, 4);
    icon.height = InrLong(args, 5);
    return S_OK;
}

HRESULT OnIconFrame(const SDefArgs& args, DWORD, void* user) {
    const LONGLONG value = InrNumber(args.At(1));
    // Zero frames are refused, and WAIT_ICON_MAX_FRAMES itself is allowed. The cast to WORD below
    // relies on that limit fitting in 16 bits.
    if (value < 1 || value > WAIT_ICON_MAX_FRAMES) {
        return InrRefuse(SRC_LOC, u"%s : フレーム数は 1 ～ %u の範囲内で指定してください。", args.At(0),
                         DWORD{WAIT_ICON_MAX_FRAMES});
    }
    InrState(user).icon.frameCount = static_cast<WORD>(value);
    return S_OK;
}

HRESULT OnIconInterval(const SDefArgs& args, DWORD, void* user) {
    const LONGLONG value = InrNumber(args.At(1));
    if (value < 1 || value > WAIT_ICON_MAX_FRAMES) {
        return InrRefuse(SRC_LOC, u"%s : 表示時間は数は 1 ～ %u の範囲内で指定してください。", args.At(0),
                         DWORD{WAIT_ICON_MAX_FRAMES});
    }
    InrState(user).icon.frameInterval = static_cast<WORD>(value);
    return S_OK;
}

HRESULT OnIconNextCell(const SDefArgs& args, DWORD, void* user) {
    SWaitIconInfo& icon = InrState(user).icon;
    // No sign check here, so both steps may be negative.
    icon.nextCellX = InrLong(args, 1);
    icon.nextCellY = InrLong(args, 2);
    return S_OK;
}

// ---- Tables

constexpr SDefKeyword kEnd = {nullptr, nullptr, nullptr, nullptr};

// A row holds the keyword, its argument pattern, the handler and the nested table. The pattern
// must cover the highest index the handler reads: "nn" goes with At(1) and At(2), and the "*" rows
// loop up to Count(). The end row's handler commits the block, and kEnd closes the table.
const SDefKeyword kTextBlock[] = {
    {u"AreaMargin", u"nnnn", OnTextAreaMargin, nullptr},
    {u"FontFace", u"i", OnFontFace, nullptr},
    {u"TextFontSize", u"n", OnTextFontSize, nullptr},
    {u"TextFontWeight", u"i", OnTextFontWeight, nullptr},
    {u"RubyFontSize", u"n", OnRubyFontSize, nullptr},
    {u"RubyFontWeight", u"i", OnRubyFontWeight, nullptr},
    {u"LineSpace", u"?", OnLineSpace, nullptr},
    {u"LineHeight", u"?", OnLineHeight, nullptr},
    {u"CharSpace", u"n", OnCharSpace, nullptr},
    {u"CharAline", u"i", OnCharAline, nullptr},
    {u"CharFeedTime", u"n", OnCharFeedTime, nullptr},
    {u"PageFeedTime", u"nn", OnPageFeedTime, nullptr},
    {DEF_END_BLOCK, u"", OnTextEnd, nullptr},
    kEnd,
};

// The end row needs no handler, because each edge is written directly into the variable layer's
// working copy.
const SDefKeyword kVariableAreaMargin[] = {
    {u"Left", u"in", OnVariableEdge, nullptr},  {u"Top", u"in", OnVariableEdge, nullptr},
    {u"Right", u"in", OnVariableEdge, nullptr}, {u"Bottom", u"in", OnVariableEdge, nullptr},
    {DEF_END_BLOCK, u"", nullptr, nullptr},     kEnd,
};

// Used under both Variable and Fixed; the opening handler decides which layer receives the
// offsets. Each keyword here also needs an entry in kStatusNames.
const SDefKeyword kStatusOffsetBlock[] = {
    {u"Ready", u"nn", OnStatus, nullptr},
    {u"Select", u"nn", OnStatus, nullptr},
    {u"Hold", u"nn", OnStatus, nullptr},
    {u"Disable", u"nn", OnStatus, nullptr},
    {u"CheckedReady", u"nn", OnStatus, nullptr},
    {u"CheckedSelect", u"nn", OnStatus, nullptr},
    {u"CheckedHold", u"nn", OnStatus, nullptr},
    {u"CheckedDisable", u"nn", OnStatus, nullptr},
    {DEF_END_BLOCK, u"", OnStatusOffsetEnd, nullptr},
    kEnd,
};

const SDefKeyword kFrameBlock[] = {
    {u"Left", u"n", OnFrameMargin, nullptr},    {u"Right", u"n", OnFrameMargin, nullptr},
    {u"Top", u"n", OnFrameMargin, nullptr},     {u"Bottom", u"n", OnFrameMargin, nullptr},
    {u"HCenter", u"n", OnFrameMargin, nullptr}, {u"VCenter", u"n", OnFrameMargin, nullptr},
    {DEF_END_BLOCK, u"", nullptr, nullptr},     kEnd,
};

// The pattern is two sizes followed by the horizontal and vertical sizing names. OnPart does not
// test its lookup of the keyword, so each part listed here must also be in kPartNames.
const SDefKeyword kPartsBlock[] = {
    {u"Left", u"nnii", OnPart, nullptr},
    {u"Right", u"nnii", OnPart, nullptr},
    {u"Top", u"nnii", OnPart, nullptr},
    {u"Bottom", u"nnii", OnPart, nullptr},
    {u"TopLeft", u"nnii", OnPart, nullptr},
    {u"TopRight", u"nnii", OnPart, nullptr},
    {u"BottomLeft", u"nnii", OnPart, nullptr},
    {u"BottomRight", u"nnii", OnPart, nullptr},
    {u"Center", u"nnii", OnPart, nullptr},
    {DEF_END_BLOCK, u"", nullptr, nullptr},
    kEnd,
};

// AreaMargin, Frame and Parts open without a handler, as their rows write to fixed places in the
// layer. StatusOffset needs one to set the target for its shared rows.
const SDefKeyword kVariableBlock[] = {
    {u"AreaMargin", u"", nullptr, kVariableAreaMargin},
    {u"MaxSize", u"nn", OnVariableMaxSize, nullptr},
    {u"MinSize", u"nn", OnVariableMinSize, nullptr},
    {u"Opacity", u"?", OnVariableOpacity, nullptr},
    {u"Blend", u"i", OnVariableBlend, nullptr},
    {u"Image", u"n", OnVariableImage, nullptr},
    {u"StatusOffset", u"", OnVariableStatusOffset, kStatusOffsetBlock},
    {u"Frame", u"", nullptr, kFrameBlock},
    {u"Parts", u"", nullptr, kPartsBlock},
    {DEF_END_BLOCK, u"", OnVariableEnd, nullptr},
    kEnd,
};

const SDefKeyword kFixedAreaMargin[] = {
    {u"Left", u"in", OnFixedEdge, nullptr},
    {u"Top", u"in", OnFixedEdge, nullptr},
    {DEF_END_BLOCK, u"", nullptr, nullptr},
    kEnd,
};

const SDefKeyword kFixedBlock[] = {
    {u"AreaMargin", u"", nullptr, kFixedAreaMargin},
    {u"Opacity", u"?", OnFixedOpacity, nullptr},
    {u"Blend", u"i", OnFixedBlend, nullptr},
    {u"Image", u"nnnnn", OnFixedImage, nullptr},
    {u"StatusOffset", u"", OnFixedStatusOffset, kStatusOffsetBlock},
    {DEF_END_BLOCK, u"", OnFixedEnd, nullptr},
    kEnd,
};

const SDefKeyword kMessageWindowBlock[] = {
    {u"MinSize", u"nn", OnMinSize, nullptr},         {u"MaxSize", u"nn", OnMaxSize, nullptr},
    {u"DefaultSize", u"nn", OnDefaultSize, nullptr}, {u"Text", u"", OnText, kTextBlock},
    {u"Variable", u"", OnVariable, kVariableBlock},  {u"Fixed", u"", OnFixed, kFixedBlock},
    {DEF_END_BLOCK, u"", OnWindowEnd, nullptr},      kEnd,
};

// These keywords must match kSizeNames, whose numbers choose the field that OnNameSize writes.
const SDefKeyword kNameSizeBlock[] = {
    {u"LeftMargin", u"n", OnNameSize, nullptr},
    {u"RightMargin", u"n", OnNameSize, nullptr},
    {u"WidthMin", u"n", OnNameSize, nullptr},
    {u"WidthMax", u"n", OnNameSize, nullptr},
    {u"Height", u"n", OnNameSize, nullptr},
    {DEF_END_BLOCK, u"", nullptr, nullptr},
    kEnd,
};

// Shares the text and layer tables with the message window but has its own end handler, since the
// position and size rows still have to be passed on to the skin.
const SDefKeyword kNameWindowBlock[] = {
    {u"Position", u"inin", OnNamePosition, nullptr},
    {u"Size", u"", nullptr, kNameSizeBlock},
    {u"Text", u"", OnText, kTextBlock},
    {u"Variable", u"", OnVariable, kVariableBlock},
    {u"Fixed", u"", OnFixed, kFixedBlock},
    {DEF_END_BLOCK, u"", OnNameWindowEnd, nullptr},
    kEnd,
};

const SDefKeyword kFaceWindowBlock[] = {
    {u"Position", u"inin", OnFacePosition, nullptr},
    {u"Face", u"inin", OnFaceImage, nullptr},
    {u"DefaultSize", u"nn", OnDefaultSize, nullptr},
    {u"Variable", u"", OnVariable, kVariableBlock},
    {u"Fixed", u"", OnFixed, kFixedBlock},
    {DEF_END_BLOCK, u"", OnFaceWindowEnd, nullptr},
    kEnd,
};

const SDefKeyword kIconAreaMargin[] = {
    {u"Left", u"in", OnIconEdge, nullptr},
    {u"Top", u"in", OnIconEdge, nullptr},
    {DEF_END_BLOCK, u"", nullptr, nullptr},
    kEnd,
};

const SDefKeyword kAnimationBlock[] = {
    {u"Frame", u"n", OnIconFrame, nullptr},
    {u"Interval", u"n", OnIconInterval, nullptr},
    {u"NextCell", u"nn", OnIconNextCell, nullptr},
    {DEF_END_BLOCK, u"", nullptr, nullptr},
    kEnd,
};

const SDefKeyword kWaitIconBlock[] = {
    {u"Option", u"*", OnIconOption, nullptr},     {u"AreaMargin", u"", nullptr, kIconAreaMargin},
    {u"Opacity", u"?", OnIconOpacity, nullptr},   {u"Blend", u"i", OnIconBlend, nullptr},
    {u"Image", u"nnnnn", OnIconImage, nullptr},   {u"Animation", u"", nullptr, kAnimationBlock},
    {DEF_END_BLOCK, u"", OnWaitIconEnd, nullptr}, kEnd,
};

// Each window block may appear once per skin, in whatever order, since each is guarded by a flag
// of its own. Every WaitIcon block names the icon it describes, so the keyword can be repeated for
// different icons.
const SDefKeyword kSkinBlock[] = {
    {u"Option", u"*", OnOption, nullptr},
    {u"DefaultPosition", u"nn", OnDefaultPosition, nullptr},
    {u"ImageSet", u"s", OnImageSet, nullptr},
    {u"MessageWindow", u"", OnMessageWindow, kMessageWindowBlock},
    {u"NameWindow", u"", OnNameWindow, kNameWindowBlock},
    {u"FaceWindow", u"", OnFaceWindow, kFaceWindowBlock},
    {u"WaitIcon", u"i", OnWaitIcon, kWaitIconBlock},
    {DEF_END_BLOCK, u"", OnSkinEnd, nullptr},
    kEnd,
};

}  // namespace

// Skin is the only keyword at the top level, so the rows of the nested tables come after OnSkin
// has made a skin current.
const SDefKeyword SkinRootKeywords[] = {
    {u"Skin", u"s", OnSkin, kSkinBlock},
    kEnd,
};

SSkinParseState NewSkinParseState() {
    // The braces value-initialise the record; the two fields below are then given the idle values
    // that OnWaitIconEnd also restores.
    SSkinParseState state{};
    state.iconSet = true;
    state.iconKind = WAIT_ICON_NONE;
    return state;
}

}  // namespace AdvWindow
