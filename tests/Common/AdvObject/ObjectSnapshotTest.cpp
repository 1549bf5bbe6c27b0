// Snapshots of the screen objects and the "AdvM" block of a save file: what is saved, byte
// offsets, round trips between live managers and snapshot holders, restoring, and corrupt input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/AdvObject/ColorFilterModule.h"
#include "Common/AdvObject/KeyFrameMotionModule.h"
#include "Common/AdvObject/PresetModule.h"
#include "Common/AdvObject/TempMotionModule.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "tests/support/ObjectKit.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/StoredFixture.h"

namespace {

using namespace AdvObject;
using TestSupport::At;
using TestSupport::CObjectWorld;
using TestSupport::GetAt;
using TestSupport::PutAt;
using TestSupport::RgbNear;
using TestSupport::StoreCrc;

// The code for an object record that fails its check or isn't there. Most other damage gives
// kCorrupt or E_FAIL, and the tables below keep the three apart.
constexpr HRESULT kBadRecord = MakeHr(0x80040205);
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
constexpr size_t kFirstRecord = 20;  // after the two list headers of a snapshot without preset sets
const SShakeParams kShake{TEMP_MOTION_REMOVE, 1, 3, 12, -4, 600, TEMP_SHAKE_INFINITE, 1};
// The numbers all differ, so two fields swapped in saving or loading would show up in a byte
// comparison.
const SVibrateParams kVibrate{TEMP_VIBRATE_UNIFORM, 5000, 30, 250, 3, 4, 5, 6, 7, -8, -9, -10, -11, -12};

// Builds a ten-byte list header: a four-letter tag, a count in the machine's byte order, and a CRC
// over those eight bytes stored behind them. StoreCrc takes the start and end of the range and
// writes the CRC at the end, so the two bytes must already be there.
std::string Header(const char* tag, DWORD count) {
    std::string bytes(tag, 4);
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    bytes.append(2, '\0');
    StoreCrc(bytes, 0, 8);
    return bytes;
}

// The tests compare, cut and patch snapshots as strings, while the manager takes and gives byte
// vectors; this and Bytes convert between the two.
std::string Text(const std::vector<BYTE>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<BYTE> Bytes(const std::string& text) {
    return std::vector<BYTE>(text.begin(), text.end());
}

// Creates, configures, attaches and starts a module in that order. Null is returned only when the
// kind can't be created; other failures are recorded with EXPECT, because the ASSERT macros can't
// be used in a function that returns a value. Callers check the result for null.
CModule* AddModule(CManager& manager, CObject* object, DWORD kind, DWORD key, const void* params, DWORD size,
                   DWORD applyOrder = 0, DWORD updateOrder = 0) {
    CModule* module = manager.CreateModule(kind);
    if (!module) return nullptr;
    EXPECT_TRUE(!params || module->SetParams(params, size)) << kind;
    module->SetOrders(applyOrder, updateOrder);
    EXPECT_TRUE(object->AddModule(key, module)) << kind;
    EXPECT_EQ(module->Start(), S_OK) << kind;
    return module;
}

// The fixed 200 is the opacity that the record test later looks for in the saved bytes.
CModule* AddFilter(CManager& manager, CObject* object, DWORD key, COLORREF color) {
    const SColorFilterParams params{200, 3, color};
    return AddModule(manager, object, MODULE_KIND_FILTER_COLOR, key, &params, sizeof params);
}

// A module that forbids saving its owner.
class CNoSaveModule : public CModule_Null {
public:
    DWORD GetFlags() override { return MODULE_FLAG_NO_SAVE; }
};

class ObjectSnapshotTest : public ::testing::Test {
protected:
    std::vector<BYTE> Snapshot(CManager& manager) {
        std::vector<BYTE> bytes;
        EXPECT_EQ(manager.SaveSnapshot(&bytes), S_OK);
        return bytes;
    }
    // The "AdvM" block the manager writes, as the file holds it.
    std::string WriteBlock(CManager& manager) {
        // The manager writes to a file handle, so the block goes through a real file. It is closed
        // before the bytes are read back through a second handle.
        CRWFile out;
        EXPECT_EQ(out.Open((dir.U16() + u"/out.bin").c_str(), true, true, true), S_OK);
        EXPECT_EQ(manager.WriteSaveBlock(out.GetHandle()), S_OK);
        out.Close();
        return dir.Read("out.bin");
    }
    // The result of the read is returned unchecked, because the corruption tests expect particular
    // failures from it.
    HRESULT ReadBlock(CManager& manager, const std::string& bytes) {
        dir.Write("in.bin", bytes);
        CRWFile in;
        EXPECT_EQ(in.Open((dir.U16() + u"/in.bin").c_str(), true, false, false), S_OK);
        return manager.ReadSaveBlock(in.GetHandle());
    }

    // A preset set and two objects that carry every module kind between them, with keys, orders
    // and parameters away from their defaults.
    void BuildEveryModuleKind() {
        // As the first set added to this manager it gets id 0, the number that the preset module
        // below stores as its parameter.
        auto* set = new CPresetModuleSet();
        ASSERT_EQ(w.manager.AddPresetSet(set), S_OK);
        ASSERT_NE(AddFilter(w.manager, set, 1, RGB(0, 0, 255)), nullptr);

        CObject* sky = w.Blank(MakeObjectId(OBJECT_TYPE_BG, 1), 128, 64);
        CObject* bust = w.Blank(MakeObjectId(OBJECT_TYPE_BUSTUP, 2), 64, 128, 0x20, 7);
        ASSERT_NE(sky, nullptr);
        ASSERT_NE(bust, nullptr);
        ASSERT_NE(AddModule(w.manager, sky, MODULE_KIND_NULL, 4, nullptr, 0, 9, 8), nullptr);
        const DWORD setId = 0;
        ASSERT_NE(AddModule(w.manager, sky, MODULE_KIND_PRESET, 2, &setId, sizeof setId, 1, 2), nullptr);
        ASSERT_NE(AddFilter(w.manager, bust, 1, RGB(255, 0, 0)), nullptr);
        // One key is linear and the other a spline, so both interpolation modes are among the
        // saved bytes.
        SMotionKeyFrame keys[2] = {};
        // A motion that holds its object still, so that the placement saved is the one restored.
        keys[0] = {0, 0, 0, 0, 0, 0, 0, MOTION_LINEAR, 100, 100, 0, 0, 0, 255, 0};
        keys[1] = {500, 0, 0, 0, 0, 0, 0, MOTION_SPLINE, 100, 100, 0, 0, 0, 255, 0};
        const SKeyFrameMotionParams motion{2, MOTION_POSITION | 1, 0, 0, 10, 20, 100, 100, 0, 255, keys};
        ASSERT_NE(AddModule(w.manager, bust, MODULE_KIND_KEYFRAME_MOTION, 5, &motion, sizeof motion), nullptr);
        ASSERT_NE(AddModule(w.manager, bust, MODULE_KIND_TEMP_SHAKE, 6, &kShake, sizeof kShake, 4, 4), nullptr);
        ASSERT_NE(AddModule(w.manager, sky, MODULE_KIND_TEMP_VIBRATE, 8, &kVibrate, sizeof kVibrate, 0, 5),
                  nullptr);
        ASSERT_TRUE(w.Settle());
    }

    CObjectWorld w;
    TestSupport::CTempDir dir;
};

// An empty snapshot is just two ten-byte headers with a count of 0, one for preset sets and one
// for objects. Loading replaces what the manager has instead of adding to it, so these twenty
// bytes clear a live manager.
TEST_F(ObjectSnapshotTest, AnEmptyManagerSavesTwentyBytesAndLoadingThemDeletesEverything) {
    const std::string empty = Header("AdPr", 0) + Header("AdvO", 0);
    EXPECT_EQ(Text(Snapshot(w.manager)), empty);

    // A manager that was never given a Setup acts as a holder: it keeps the snapshot as bytes and
    // makes no objects from it. The live manager has no such store, so ClearSnapshot fails on it.
    CManager holder;
    EXPECT_EQ(holder.ClearSnapshot(), S_OK);
    EXPECT_EQ(Text(holder.GetStoredSnapshot()), empty);
    EXPECT_EQ(w.manager.ClearSnapshot(), E_OBJECT_NO_BUFFER);

    ASSERT_NE(w.Blank(1, 16, 16), nullptr);
    ASSERT_NE(w.Blank(12, 16, 16), nullptr);
    const std::vector<BYTE> bytes = Bytes(empty);
    EXPECT_EQ(w.manager.LoadSnapshot(&bytes), S_OK);
    EXPECT_TRUE(w.manager.GetObjects().empty());
    w.Frame();  // the deleted objects' tasks go
}

TEST_F(ObjectSnapshotTest, AnObjectRecordHoldsItsFieldsAtTheirOffsetsAndUnsavableObjectsAreLeftOut) {
    const std::u16string longName = u"夜空の灯台の上の大きな灯を守る少女と剣を持つ幼なじみ";  // 26 units
    const std::u16string name = longName + u"とその友達の名";                                 // 33 units
    // Guards the test's own text: a name that fitted into the saved length wouldn't show the cut.
    ASSERT_GT(name.size(), OBJECT_NAME_SAVED_CHARS);
    CObject* object = w.manager.CreateObject(MakeObjectId(OBJECT_TYPE_BG, 5), 0x123, 0x10, name.c_str());
    ASSERT_NE(object, nullptr);
    object->SetSize(64, 32);
    object->SetImage(60000000, false);
    object->SetPosition(-7, 300);
    // Three different colour bytes, so that a swap of red and blue would show. In the file they
    // stand in the order 12 34 56 00.
    object->SetColor(0x00563412);
    object->SetRotation(-450);
    ASSERT_NE(AddFilter(w.manager, object, 3, RGB(10, 20, 30)), nullptr);

    // Left out: a bank-0 picture, the no-save style bit and a module that forbids saving.
    w.Blank(1, 16, 16)->SetImage(5, false);
    ASSERT_NE(w.Blank(2, 16, 16, OBJECT_STYLE_NO_SAVE), nullptr);
    CObject* held = w.Blank(3, 16, 16);
    // This module lives on the stack and wasn't made by the manager, so it has to be taken off its
    // object again before that object is deleted.
    CNoSaveModule noSave;
    ASSERT_TRUE(held->AddModule(9, &noSave));
    ASSERT_TRUE(w.Settle());

    const std::string bytes = Text(Snapshot(w.manager));
    // The sum is 20 bytes of list headers, 169 of object record, and 32 for the filter. Those 32
    // are a wrapper of 7, a module head of 16, 7 bytes of parameters and a CRC of 2.
    ASSERT_EQ(bytes.size(), 20u + 169 + 25 + 7);
    // The second header starts at byte 10 and has its count four bytes in. Four objects were made,
    // but only the first may be counted.
    EXPECT_EQ(GetAt<DWORD>(bytes, 14), 1u);  // the object count
    const size_t r = kFirstRecord;
    EXPECT_EQ(bytes.substr(r, 4), "OBJC");
    EXPECT_EQ(GetAt<DWORD>(bytes, r + 4), 5u);
    EXPECT_EQ(GetAt<DWORD>(bytes, r + 8) & 0x130, 0x110u);  // layer and shown bits
    EXPECT_EQ(GetAt<INT>(bytes, r + 12), -7);
    EXPECT_EQ(GetAt<INT>(bytes, r + 16), 300);
    EXPECT_EQ(GetAt<DWORD>(bytes, r + 36), 0x123u);
    EXPECT_EQ(GetAt<INT>(bytes, r + 40), 64);
    EXPECT_EQ(GetAt<INT>(bytes, r + 44), 32);
    EXPECT_EQ(GetAt<INT>(bytes, r + 64), 60000000);
    // The cells are handed out at run time, so the record is compared with the live object and not
    // with fixed numbers.
    EXPECT_EQ(GetAt<DWORD>(bytes, r + 74), object->GetCellRecord().page);
    EXPECT_EQ(GetAt<WORD>(bytes, r + 78), object->GetCellRecord().column);
    EXPECT_EQ(GetAt<INT>(bytes, r + 82), 100);
    EXPECT_EQ(GetAt<SHORT>(bytes, r + 90), -450);
    EXPECT_EQ(GetAt<SHORT>(bytes, r + 92), 255);
    EXPECT_EQ(GetAt<DWORD>(bytes, r + 95), 0x00563412u);
    // A name of 33 units keeps 32, without a terminator.
    EXPECT_EQ(std::memcmp(bytes.data() + r + 99, name.data(), 64), 0);
    // The number of modules that follow the record. It ends at byte 167, where the record's two
    // CRC bytes complete the 169.
    EXPECT_EQ(GetAt<DWORD>(bytes, r + 163), 1u);
    // Running the CRC over the data and its own stored CRC leaves 0 when they agree, so the
    // expected value needn't be worked out.
    EXPECT_EQ(Crc16Update(bytes.data() + r, 169, nullptr), 0u);
    // The colour filter's wrapper and record.
    const size_t m = r + 169;
    // The wrapper is four letters, one byte for the module kind and a CRC; the reader needs the
    // kind to know which module to create for the record behind it.
    EXPECT_EQ(bytes.substr(m, 5), std::string("OMod\x66", 5));
    EXPECT_EQ(Crc16Update(bytes.data() + m, 7, nullptr), 0u);
    EXPECT_EQ(bytes.substr(m + 7, 4), "Modl");
    EXPECT_EQ(GetAt<DWORD>(bytes, m + 11), 3u);
    EXPECT_EQ(GetAt<WORD>(bytes, m + 23), 200);
    EXPECT_EQ(GetAt<COLORREF>(bytes, m + 26), RGB(10, 20, 30));
    EXPECT_EQ(Crc16Update(bytes.data() + m + 7, 18 + 7, nullptr), 0u);

    // Loading deletes the present objects. The stack module must be off its owner before then, or
    // the object would go down with a module it can't own.
    ASSERT_TRUE(held->RemoveModule(&noSave));
    std::vector<BYTE> loaded = Bytes(bytes);
    ASSERT_EQ(w.manager.LoadSnapshot(&loaded), S_OK);
    ASSERT_EQ(w.manager.GetObjects().size(), 1u);
    EXPECT_EQ(w.manager.GetObjects()[0]->GetName(), name.substr(0, 32));
}

// Every module kind with its keys and parameters goes through a save file's "AdvM" block and an
// inactive holder and comes back byte for byte, together with a preset set.
TEST_F(ObjectSnapshotTest, ObjectsWithEveryModuleKindGoThroughTheSaveBlockAndAHolderUnchanged) {
    BuildEveryModuleKind();
    // An ASSERT in a helper leaves only that helper, so the test has to stop itself here or it
    // would go on with half a scene.
    if (HasFatalFailure()) return;

    const std::vector<BYTE> before = Snapshot(w.manager);
    const std::string block = WriteBlock(w.manager);
    // The block wraps the snapshot in a ten-byte header, made of tag, size and header CRC, and a
    // two-byte data CRC at the end.
    ASSERT_EQ(block.size(), 10 + before.size() + 2);
    EXPECT_EQ(block.substr(0, 4), "AdvM");
    EXPECT_EQ(GetAt<DWORD>(block, 4), before.size());
    EXPECT_EQ(Crc16Update(block.data(), 10, nullptr), 0u);
    // The data CRC begins with the tag, not with the data: the running value is carried from
    // "AdvM" into the snapshot and the stored CRC, and must end at 0. Data copied behind another
    // tag would therefore not match.
    WORD crc = 0;
    Crc16Update("AdvM", 4, &crc);
    Crc16Update(block.data() + 10, static_cast<DWORD>(before.size() + 2), &crc);
    EXPECT_EQ(crc, 0u);

    // Live manager -> file -> live manager.
    ASSERT_EQ(ReadBlock(w.manager, block), S_OK);
    // Reading the block recreates the objects with their state; restoring is the separate step
    // that reloads their pictures. It has to come after the read and before the snapshots are
    // compared.
    ASSERT_EQ(w.manager.RestoreAllObjects(), S_OK);
    EXPECT_EQ(Snapshot(w.manager), before);
    ASSERT_NE(w.manager.FindPresetSet(0), nullptr);
    CObject* restored = w.manager.FindObject(MakeObjectId(OBJECT_TYPE_BUSTUP, 2));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetPriority(), 7u);
    CModule* filter = restored->FindModule(1);
    ASSERT_NE(filter, nullptr);
    SColorFilterParams params{};
    ASSERT_TRUE(filter->GetParams(&params, sizeof params));
    EXPECT_EQ(params.color, RGB(255, 0, 0));
    SShakeParams shakeBack{};
    ASSERT_NE(restored->FindModule(6), nullptr);
    ASSERT_TRUE(restored->FindModule(6)->GetParams(&shakeBack, sizeof shakeBack));
    // Only the 29 bytes up to the last field are compared, so any padding behind it doesn't
    // matter. The vibration parameters below are compared whole.
    EXPECT_EQ(std::memcmp(&shakeBack, &kShake, 29), 0);
    SVibrateParams vibrateBack{};
    ASSERT_NE(w.manager.FindObject(MakeObjectId(OBJECT_TYPE_BG, 1))->FindModule(8), nullptr);
    ASSERT_TRUE(w.manager.FindObject(MakeObjectId(OBJECT_TYPE_BG, 1))
                    ->FindModule(8)
                    ->GetParams(&vibrateBack, sizeof vibrateBack));
    EXPECT_EQ(std::memcmp(&vibrateBack, &kVibrate, sizeof kVibrate), 0);
    CModule* preset = w.manager.FindObject(MakeObjectId(OBJECT_TYPE_BG, 1))->FindModule(2);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->GetApplyOrder(), 1u);
    EXPECT_EQ(preset->GetUpdateOrder(), 2u);

    // Live -> holder -> file -> holder -> live.
    CManager holder, other;
    // CopyFrom works in each direction: from a live manager it stores the snapshot in the holder,
    // and from a holder it loads the stored bytes into live objects.
    ASSERT_EQ(holder.CopyFrom(&w.manager), S_OK);
    EXPECT_EQ(holder.GetStoredSnapshot(), before);
    EXPECT_EQ(WriteBlock(holder), block);
    ASSERT_EQ(ReadBlock(other, block), S_OK);
    EXPECT_EQ(other.GetStoredSnapshot(), before);
    ASSERT_EQ(w.manager.CopyFrom(&holder), S_OK);  // a new game starts from a cleared holder
    EXPECT_EQ(w.manager.GetObjects().size(), 2u);
    // An emptied holder copied into a live manager removes the objects and the preset sets, so
    // nothing is left when the other holder is loaded next.
    ASSERT_EQ(holder.ClearSnapshot(), S_OK);
    ASSERT_EQ(w.manager.CopyFrom(&holder), S_OK);
    EXPECT_TRUE(w.manager.GetObjects().empty());
    EXPECT_EQ(w.manager.FindPresetSet(0), nullptr);
    ASSERT_EQ(w.manager.CopyFrom(&other), S_OK);
    ASSERT_EQ(w.manager.RestoreAllObjects(), S_OK);
    EXPECT_EQ(Snapshot(w.manager), before);
}

// A restored object is rebuilt in the cells it was saved in (not the first free ones) and its
// filter applies again.
TEST_F(ObjectSnapshotTest, RestoredObjectsReloadTheirPicturesAtTheSavedCells) {
    ASSERT_NE(w.Blank(1, 64, 64), nullptr);
    CObject* second = w.Blank(2, 64, 64);
    ASSERT_NE(AddFilter(w.manager, second, 0, RGB(0, 255, 0)), nullptr);
    second->SetPosition(300, 200);
    ASSERT_TRUE(w.Settle());
    // A copy, because the object it comes from is deleted before the values are compared.
    const SCellRecord saved = second->GetCellRecord();
    // This is what gives the test its force: a restore that simply took the first free cells would
    // now land in object 1's place and not in the saved one.
    ASSERT_TRUE(w.manager.DeleteObjectById(1));  // the first free cells are now those of object 1
    const std::vector<BYTE> bytes = Snapshot(w.manager);

    // A fresh manager and buffer in place of the first ones.
    w.manager.DeleteAllObjects();
    CImageBuffer buffer;
    // Declared after the buffer it is given, so it is destroyed first and the buffer outlives it.
    CManager fresh;
    ASSERT_EQ(buffer.Create(&g_Graphics, 512, 2, 4), S_OK);
    // The new manager uses the world's own tasks and graphics, so the world's Frame below draws
    // its objects.
    ASSERT_EQ(fresh.Setup(800, 600, w.tasks.controller.get(), &g_Graphics, 10), S_OK);
    ASSERT_TRUE(fresh.SetImageBuffer(&buffer));
    ASSERT_EQ(fresh.LoadSnapshot(&bytes), S_OK);
    ASSERT_EQ(fresh.RestoreAllObjects(), S_OK);
    CObject* back = fresh.FindObject(2);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsBuilt());
    EXPECT_EQ(back->GetCellRecord().page, saved.page);
    EXPECT_EQ(back->GetCellRecord().column, saved.column);
    EXPECT_EQ(back->GetCellRecord().row, saved.row);
    const std::vector<DWORD> screen = w.Frame(RGB(0, 0, 0));
    // The object covers 300 to 364 by 200 to 264, so (332, 232) is its centre, and green there
    // shows that the filter was rebuilt too. The point (32, 32) lies where object 1 used to be and
    // must be black.
    EXPECT_TRUE(RgbNear(At(screen, 332, 232), 0x00FF00));
    EXPECT_TRUE(RgbNear(At(screen, 32, 32), 0x000000));
}

TEST_F(ObjectSnapshotTest, CorruptSnapshotsAndBlocksAreRefusedWithTheirCodes) {
    CObject* object = w.Blank(1, 16, 16);
    ASSERT_NE(AddFilter(w.manager, object, 0, RGB(1, 2, 3)), nullptr);
    ASSERT_TRUE(w.Settle());
    const std::string good = Text(Snapshot(w.manager));
    const size_t wrapper = kFirstRecord + 169;

    // Any byte of the object record or its CRC.
    for (size_t i = kFirstRecord; i < kFirstRecord + 169; ++i) {
        // One bit is flipped at each place in turn, the tag and the CRC itself included, and the
        // answer must be the same code wherever the damage is.
        std::string bytes = good;
        bytes[i] = static_cast<char>(bytes[i] ^ 0x20);
        const std::vector<BYTE> changed = Bytes(bytes);
        EXPECT_EQ(w.manager.LoadSnapshot(&changed), kBadRecord) << i;
    }

    // The wrapper's CRC is made to fit the new kind, so the refusal comes from the kind itself.
    // The two kinds tried fail in different ways.
    const auto kind = [&](BYTE value) {
        std::string bytes = good;
        bytes[wrapper + 4] = static_cast<char>(value);
        StoreCrc(bytes, wrapper, wrapper + 5);
        return bytes;
    };
    // The CRC is left alone here. The list headers still answer E_FAIL and not the CRC's kCorrupt,
    // so their tag is checked first. The text must have four letters, or the bytes after it would
    // shift.
    const auto put = [&](size_t at, const char* text) {
        std::string bytes = good;
        bytes.replace(at, 4, text);
        return bytes;
    };
    std::string countChanged = good;
    PutAt<DWORD>(countChanged, 4, 1);
    // The header's CRC is stored anew, so the count passes as written and the load fails only
    // because the records aren't there.
    std::string tooMany = good;
    PutAt<DWORD>(tooMany, 14, 0xFFFFFFFF);
    StoreCrc(tooMany, 10, 18);
    std::string wrapperCrc = good;
    wrapperCrc[wrapper + 5] = static_cast<char>(wrapperCrc[wrapper + 5] ^ 1);
    std::string moduleCrc = good;
    moduleCrc[moduleCrc.size() - 1] = static_cast<char>(moduleCrc.back() ^ 1);
    const struct {
        const char* name;
        std::string bytes;
        HRESULT expected;
    } cases[] = {
        {"kind 106", kind(106), kCorrupt},
        {"kind 50", kind(50), E_FAIL},
        {"preset magic", put(0, "AdPx"), E_FAIL},
        {"object magic", put(10, "AdvX"), E_FAIL},
        {"wrapper magic", put(wrapper, "OMoD"), kCorrupt},
        {"module magic", put(wrapper + 7, "Mod1"), kCorrupt},
        {"preset header CRC", countChanged, kCorrupt},
        {"wrapper CRC", wrapperCrc, kCorrupt},
        {"module CRC", moduleCrc, kCorrupt},
        {"module cut short", good.substr(0, good.size() - 3), E_FAIL},
        {"fewer than ten bytes", good.substr(0, 9), kCorrupt},
        {"more objects than bytes", tooMany, kBadRecord},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> bytes = Bytes(c.bytes);
        EXPECT_EQ(w.manager.LoadSnapshot(&bytes), c.expected) << c.name;
    }
    EXPECT_EQ(w.manager.LoadSnapshot(nullptr), E_INVALIDARG);
}

TEST_F(ObjectSnapshotTest, ASecondObjectOfOneIdIsRefusedAfterTheFirstIsAttached) {
    ASSERT_NE(w.Blank(1, 16, 16), nullptr);
    ASSERT_NE(w.Blank(2, 16, 16), nullptr);
    std::string bytes = Text(Snapshot(w.manager));
    // Neither object has modules, so the second record follows straight on the first, at 20 + 169
    // = 189.
    const size_t second = kFirstRecord + 169;
    PutAt<DWORD>(bytes, second + 4, 1);
    // With a fitting CRC the record is well formed, and the only thing wrong with it is that its
    // id is taken.
    StoreCrc(bytes, second, second + 167);
    const std::vector<BYTE> twice = Bytes(bytes);
    EXPECT_EQ(w.manager.LoadSnapshot(&twice), kCorrupt);
    // A failed load isn't undone: the first object stays attached. A caller must not take a
    // failure to mean that the manager is empty or unchanged.
    ASSERT_EQ(w.manager.GetObjects().size(), 1u);
    EXPECT_EQ(w.manager.GetObjects()[0]->GetId(), 1u);
}

TEST_F(ObjectSnapshotTest, CorruptAdvMBlocksAreRefusedBeforeTheirBytesAreSized) {
    ASSERT_NE(w.Blank(1, 16, 16), nullptr);
    const std::string good = WriteBlock(w.manager);

    // An empty snapshot in a holder makes a block of size 0, which a live manager can't load.
    CManager holder;
    const std::vector<BYTE> none;
    // A holder accepts an empty vector, though a live manager refuses fewer than ten bytes. Its
    // block is therefore only the header and the data CRC, 10 + 2 = 12 bytes.
    ASSERT_EQ(holder.LoadSnapshot(&none), S_OK);
    const std::string empty = WriteBlock(holder);
    EXPECT_EQ(empty.size(), 12u);

    // The header CRC fits the false size, so the reader gets past it and has to compare the size
    // with what the file still holds. Asking for memory first would mean nearly 4 GB.
    std::string huge = good;
    PutAt<DWORD>(huge, 4, 0xFFFFFF00);
    StoreCrc(huge, 0, 8);
    std::string magic = good;
    magic[3] = 'X';
    std::string header = good;
    header[8] = static_cast<char>(header[8] ^ 1);
    // Byte 30 is byte 20 of the snapshot, after the ten-byte header, and so lies in the first
    // object record. The block's own CRC catches the change before that record is looked at.
    std::string data = good;
    data[30] = static_cast<char>(data[30] ^ 1);
    const struct {
        const char* name;
        std::string bytes;
        HRESULT expected;
    } cases[] = {
        {"size 0", empty, kCorrupt},
        {"magic", magic, kCorrupt},
        {"header CRC", header, kCorrupt},
        {"data CRC", data, kCorrupt},
        {"size beyond the file", huge, HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)},
        {"cut short", good.substr(0, good.size() - 1), HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)},
    };
    for (const auto& c : cases) {
        // Object 5 is made anew for each case, because even a refused read has already deleted the
        // objects.
        ASSERT_NE(w.Blank(5, 16, 16), nullptr) << c.name;
        EXPECT_EQ(ReadBlock(w.manager, c.bytes), c.expected) << c.name;
        EXPECT_EQ(w.manager.FindObject(5), nullptr) << c.name;  // deleted before reading
    }
    // The number is 0xFFFFFF00, the size put into the huge block, in decimal.
    EXPECT_TRUE(w.Logged("of 4294967040 bytes"));
    // The same manager must still take a good block after all these refusals.
    EXPECT_EQ(ReadBlock(w.manager, good), S_OK);
    EXPECT_NE(w.manager.FindObject(1), nullptr);
}

// A saved preset set whose first module is a preset module of the same set applies once and
// stops, instead of following itself for ever.
TEST_F(ObjectSnapshotTest, APresetSetThatLeadsBackToItselfStopsThere) {
    auto* set = new CPresetModuleSet();
    ASSERT_EQ(w.manager.AddPresetSet(set), S_OK);
    const DWORD setId = 0;
    // The set contains a preset module that names the set itself, and the object below points at
    // that set. Following the ids would go round for ever without a stop.
    ASSERT_NE(AddModule(w.manager, set, MODULE_KIND_PRESET, 0, &setId, sizeof setId), nullptr);
    CObject* object = w.Blank(1, 32, 32);
    ASSERT_NE(AddModule(w.manager, object, MODULE_KIND_PRESET, 0, &setId, sizeof setId), nullptr);
    const std::vector<BYTE> bytes = Snapshot(w.manager);

    ASSERT_EQ(w.manager.LoadSnapshot(&bytes), S_OK);
    ASSERT_EQ(w.manager.RestoreAllObjects(), S_OK);
    // Reaching this line's result at all is part of the test, since an endless chain would hang
    // here or in the frame that follows.
    EXPECT_TRUE(w.Settle());
    w.Frame();
    EXPECT_TRUE(w.Logged("preset set 0 leads back to itself"));
    EXPECT_NE(w.manager.FindObject(1), nullptr);
}

// The fuzz target's seeds are the writer's output after the byte that chooses the reader.
// A block written by an earlier build reads back into live objects and is written again unchanged.
TEST_F(ObjectSnapshotTest, AStoredBlockWithEveryModuleKindKeepsItsBytes) {
    BuildEveryModuleKind();
    if (HasFatalFailure()) return;
    const std::string stored = TestSupport::StoredFixture("saves/object-block.bin");
    ASSERT_FALSE(stored.empty());
    // The writer's output is compared with the stored file byte for byte. A change to the layout,
    // the order of modules, or the values in BuildEveryModuleKind, kShake or kVibrate makes this
    // fail.
    EXPECT_EQ(WriteBlock(w.manager), stored);

    // The holder passes the stored bytes through as they are, while the live manager below has to
    // rebuild them from real objects. Both ways must give the same file.
    CManager holder;
    ASSERT_EQ(ReadBlock(holder, stored), S_OK);
    EXPECT_EQ(WriteBlock(holder), stored);
    ASSERT_EQ(ReadBlock(w.manager, stored), S_OK);
    ASSERT_EQ(w.manager.RestoreAllObjects(), S_OK);
    EXPECT_EQ(WriteBlock(w.manager), stored);
    CObject* bust = w.manager.FindObject(MakeObjectId(OBJECT_TYPE_BUSTUP, 2));
    ASSERT_NE(bust, nullptr);
    ASSERT_NE(bust->FindModule(5), nullptr);
    EXPECT_EQ(bust->FindModule(5)->GetKind(), MODULE_KIND_KEYFRAME_MOTION);
    SShakeParams shake{};
    ASSERT_NE(bust->FindModule(6), nullptr);
    ASSERT_TRUE(bust->FindModule(6)->GetParams(&shake, sizeof shake));
    EXPECT_EQ(shake.rangeX, kShake.rangeX);
}

TEST_F(ObjectSnapshotTest, TheFuzzSeedsAreWhatTheWriterWrites) {
    // This scene has to stay as it is, because the stored seeds hold exactly its bytes.
    CObject* sky = w.Blank(MakeObjectId(OBJECT_TYPE_BG, 1), 64, 32);
    ASSERT_NE(AddFilter(w.manager, sky, 0, RGB(20, 30, 80)), nullptr);
    ASSERT_TRUE(w.Settle());
    // The order matters: the index in this list is also the first byte of the seed, 0 for the
    // block reader and 1 for the snapshot reader.
    const std::vector<std::string> seeds = {WriteBlock(w.manager), Text(Snapshot(w.manager))};
    // The variable must name the test data folder, from which the seeds are found two levels up;
    // without it the test fails instead of being skipped.
    const char* data = std::getenv("TALVONEX_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const std::filesystem::path folder =
        std::filesystem::path(data) / ".." / ".." / "fuzz" / "seeds" / "ObjectSnapshot";
    const char* names[] = {"0-block.bin", "1-snapshot.bin"};
    for (size_t i = 0; i < seeds.size(); ++i) {
        // Opened as binary, since a text stream could change line-end bytes on Windows and spoil
        // the comparison.
        std::ifstream in(folder / names[i], std::ios::binary);
        ASSERT_TRUE(in) << names[i];
        const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // When the saved format changes on purpose, the seed files have to be written again along
        // with it.
        EXPECT_EQ(seed, std::string(1, static_cast<char>(i)) + seeds[i]) << names[i];
    }
}

}  // namespace
