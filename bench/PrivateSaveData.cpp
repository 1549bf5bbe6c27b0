// Copying a full private save block (500 variables, a 500-line history, 100 screen objects, three
// characters, a call stack and a title stack) against writing its "LSPD" chunk to a file in memory (/dev/shm
// where there is one), side by side in one run: the copy should cost at most the write. Then a
// full slot (four such blocks and a thumbnail) saved and loaded against its parts alone, and the
// thumbnail made from an 800 x 600 capture against one plain pass over the capture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/BenchFrame.h"
#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/ColorFilterModule.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/main/EngineState.h"
#include "Common/SaveControl/LocalSaveFile.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Lib/app/MD5.h"
#include "fuzz/support/FuzzGameData.h"
#include "fuzz/support/FuzzInput.h"
#include "tests/support/HeadlessDevice.h"

namespace {

constexpr DWORD kObjects = 100;

// 100 screen objects, each with a colour filter, made by a live manager on the headless device
// and stored as the block's snapshot ("AdvM"), as a save of a running scene holds them.
// The headless device in g_Graphics for the whole run: the objects and the thumbnails need it.
bool MakeDevice() {
    static const bool made = [] {
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ResetEngineState();
        static IDirect3D9* d3d = nullptr;
        IDirect3DDevice9* device = nullptr;
        D3DPRESENT_PARAMETERS params{};
        if (FAILED(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params))) return false;
        g_Graphics.m_pDevice = device;
        g_Graphics.m_PresentParams = params;
        g_Graphics.m_DefaultTextureFormat = D3DFMT_A8R8G8B8;
        return true;
    }();
    return made;
}

bool StoreObjects(AdvObject::CManager* holder) {
    if (!MakeDevice()) return false;
    bool stored = false;
    {
        CGraphics& graphics = g_Graphics;
        GsUIF::CControl control;
        CTaskController controller;
        AdvObject::CManager live;
        if (control.Init() && controller.Init(&control, &graphics) &&
            SUCCEEDED(live.Setup(800, 600, &controller, &graphics, 10))) {
            g_pTaskController = &controller;
            stored = true;
            for (DWORD i = 0; i < kObjects && stored; ++i) {
                AdvObject::CObject* object = live.CreateObject(100 + i, i, 0x10, nullptr);
                AdvObject::CModule* filter = live.CreateModule(AdvObject::MODULE_KIND_FILTER_COLOR);
                const AdvObject::SColorFilterParams color{200, 3, 0x336699};
                stored = object && filter && filter->SetParams(&color, sizeof color) && object->AddModule(1, filter);
                if (stored) {
                    object->SetSize(320, 480);
                    object->SetPosition(static_cast<INT>(i * 7), 120);
                }
            }
            stored = stored && SUCCEEDED(holder->CopyFrom(&live));
        }
        live.Release();
        controller.Frame();
        controller.ReleaseAll();
        g_pTaskController = nullptr;
    }
    return stored;
}

// The full block, made once.
CLocalSavePrivateData& FullBlock() {
    static CLocalSavePrivateData* block = [] {
        FuzzSupport::Quiet();
        static CFuzzGameData world;
        for (int i = 0; i < static_cast<int>(LOCAL_VARIABLE_COUNT); ++i)
            g_LocalVariableNames.Add((u"l" + std::u16string(1, static_cast<char16_t>(u'一' + i))).c_str(), i);
        auto* b = new CLocalSavePrivateData;
        if (FAILED(b->Init())) return b;
        for (DWORD i = 0; i < LOCAL_VARIABLE_COUNT; ++i)
            b->GetVariables().GetValues()[i] = i * 7;
        b->GetTextRecord().AddSeparatorLines(TEXT_HISTORY_CAPACITY);
        if (!StoreObjects(&b->GetObjectManager())) std::abort();
        for (const char16_t* name : {u"灯", u"蓮", u"灯"}) {
            CCharData* character = nullptr;
            b->GetCharData().CreateCharacterByName(name, &character, false);
        }
        SScriptCallFrame frame{};
        std::u16string(u"scene_call").copy(frame.scenario, 10);
        for (int i = 0; i < 4; ++i)
            b->GetSceneParam().PushCallFrame(&frame);
        b->GetSceneParam().SetSceneTitle(u"夜空の下で", 5);
        b->GetSceneParam().PushSceneTitle();
        return b;
    }();
    return *block;
}

void BM_CopyFullBlock(benchmark::State& state) {
    CLocalSavePrivateData& source = FullBlock();
    CLocalSavePrivateData copy;
    if (FAILED(copy.Init())) return state.SkipWithError("block not made");
    for (auto _ : state) {
        if (FAILED(copy.CopyFrom(&source))) return state.SkipWithError("copy failed");
        benchmark::DoNotOptimize(copy);
    }
}

void BM_WriteFullBlockInMemory(benchmark::State& state) {
    CLocalSavePrivateData& source = FullBlock();
    const std::u16string path = FuzzSupport::WriteInput("block.bin", "");
    CRWFile file;
    if (FAILED(file.Open(path.c_str(), true, true, true))) return state.SkipWithError("file not made");
    for (auto _ : state) {
        if (FAILED(file.SeekTo(0, FILE_BEGIN)) || FAILED(source.Write(&file)))
            return state.SkipWithError("write failed");
    }
}

BENCHMARK(BM_CopyFullBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFullBlockInMemory)->Unit(benchmark::kMicrosecond);

// Both again in one timed loop each, with their ratio.
void BM_CopyToWriteRatio(benchmark::State& state) {
    CLocalSavePrivateData& source = FullBlock();
    CLocalSavePrivateData copy;
    const std::u16string path = FuzzSupport::WriteInput("ratio.bin", "");
    CRWFile file;
    if (FAILED(copy.Init()) || FAILED(file.Open(path.c_str(), true, true, true)))
        return state.SkipWithError("not made");
    double copyNs = 0, writeNs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        copy.CopyFrom(&source);
        auto t1 = std::chrono::steady_clock::now();
        file.SeekTo(0, FILE_BEGIN);
        source.Write(&file);
        auto t2 = std::chrono::steady_clock::now();
        copyNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        writeNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    state.counters["copy_us"] = copyNs / 1000 / static_cast<double>(state.iterations());
    state.counters["write_us"] = writeNs / 1000 / static_cast<double>(state.iterations());
    state.counters["copy_per_write"] = writeNs > 0 ? copyNs / writeNs : 0;
    state.counters["objects_bytes"] = static_cast<double>(source.GetObjectManager().GetStoredSnapshot().size());
}
BENCHMARK(BM_CopyToWriteRatio)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- slots and thumbnails

namespace {

// This thread's CPU time (its system calls included), so that other jobs on the machine don't
// weigh on one side more than the other.
double Now() {
    return Bench::ThreadCpuSeconds() * 1e6;
}
double Us(double a, double b) {
    return b - a;
}

// A full slot's save data: four full blocks and a thumbnail of a gradient, made once.
CLocalSaveData& FullSave() {
    static CLocalSaveData* data = [] {
        CLocalSavePrivateData& block = FullBlock();
        auto* d = new CLocalSaveData;
        if (FAILED(d->Init())) std::abort();
        for (DWORD i = 0; i < CLocalSavePrivateDataSet::BLOCK_COUNT; ++i)
            if (FAILED(d->GetSet().GetBlock(i).CopyFrom(&block))) std::abort();
        CSSurface* thumbnail = d->GetSet().GetThumbnail();
        void* bits = nullptr;
        INT pitch = 0;
        if (FAILED(thumbnail->LockRect(nullptr, 0, &bits, &pitch))) std::abort();
        for (UINT y = 0; y < SAVE_THUMBNAIL_HEIGHT; ++y)
            for (UINT x = 0; x < SAVE_THUMBNAIL_WIDTH; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(bits) + y * pitch)[x] = 0xFF000000 | x * 2 << 16 | y * 3 << 8 | (x ^ y);
        thumbnail->UnlockRect();
        return d;
    }();
    return *data;
}

std::string ReadAll(const std::u16string& path) {
    CRWFile file;
    ULONGLONG size = 0;
    if (FAILED(file.Open(path.c_str(), true, false, false)) || FAILED(file.GetSizeU64(&size))) return {};
    std::string bytes(size, '\0');
    if (FAILED(file.Read(bytes.data(), static_cast<DWORD>(size)))) return {};
    return bytes;
}

// Saving and loading a full slot against their parts alone: a plain write or read of the same
// bytes, their MD5, and the thumbnail block's PNG encode or decode.
void BM_SlotSaveLoadToParts(benchmark::State& state) {
    CLocalSaveData& data = FullSave();
    CLocalSaveData fresh;
    if (FAILED(fresh.Init())) return state.SkipWithError("not made");
    SLocalSaveHeader header{};
    header.playTime = 1234567;
    const std::u16string slot = FuzzSupport::WriteInput("slot.bin", "");
    const std::u16string plain = FuzzSupport::WriteInput("plain.bin", "");
    CSSurface decoded;
    if (FAILED(CreateThumbnailSurface(&decoded))) return state.SkipWithError("not made");
    double save = 0, load = 0, write = 0, read = 0, md5 = 0, encode = 0, decode = 0;
    for (auto _ : state) {
        double t0 = Now();
        {
            CRWFile file;
            if (FAILED(file.Open(slot.c_str(), true, true, true)) || FAILED(WriteLocalSave(&file, &header, nullptr, &data)))
                return state.SkipWithError("save failed");
        }
        double t1 = Now();
        if (FAILED(ReadVerifiedLocalSaveFile(slot.c_str(), &header, nullptr, &fresh)))
            return state.SkipWithError("load failed");
        double t2 = Now();
        save += Us(t0, t1);
        load += Us(t1, t2);

        const std::string bytes = ReadAll(slot);
        t0 = Now();
        {
            CRWFile file;
            if (FAILED(file.Open(plain.c_str(), true, true, true)) ||
                FAILED(file.Write(bytes.data(), static_cast<DWORD>(bytes.size()))))
                return state.SkipWithError("write failed");
        }
        t1 = Now();
        const std::string back = ReadAll(plain);
        t2 = Now();
        CMD5 digest;
        digest.Init();
        digest.Update(back.data(), static_cast<DWORD>(back.size()));
        BYTE sum[MD5_DIGEST_SIZE];
        digest.Final(sum);
        benchmark::DoNotOptimize(sum);
        double t3 = Now();
        // The encode and decode in memory files, as the slot builds and parses them: the disk's
        // part is the plain write and read above.
        const HANDLE picture = Platform::CreateMemoryFile();
        if (FAILED(WriteThumbnailBlock(picture, data.GetSet().GetThumbnail(), SAVE_THUMBNAIL_WIDTH,
                                       SAVE_THUMBNAIL_HEIGHT)))
            return state.SkipWithError("encode failed");
        double t4 = Now();
        const LONGLONG start = 0;
        if (FAILED(SetFilePosition(picture, &start, FILE_BEGIN)) ||
            FAILED(ReadThumbnailBlock(picture, &decoded)))
            return state.SkipWithError("decode failed");
        CloseHandle(picture);
        double t5 = Now();
        write += Us(t0, t1);
        read += Us(t1, t2);
        md5 += Us(t2, t3);
        encode += Us(t3, t4);
        decode += Us(t4, t5);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["save_us"] = save / n;
    state.counters["load_us"] = load / n;
    state.counters["write_us"] = write / n;
    state.counters["read_us"] = read / n;
    state.counters["md5_us"] = md5 / n;
    state.counters["png_encode_us"] = encode / n;
    state.counters["png_decode_us"] = decode / n;
    state.counters["save_per_parts"] = save / (write + md5 + encode);
    state.counters["load_per_parts"] = load / (read + md5 + decode);
}
BENCHMARK(BM_SlotSaveLoadToParts)->Unit(benchmark::kMicrosecond);

// The thumbnail from an 800 x 600 capture against one plain pass over the capture's bytes.
void BM_ThumbnailToOnePass(benchmark::State& state) {
    if (!MakeDevice()) return state.SkipWithError("no device");
    CSSurface& capture = g_SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE];
    if (FAILED(capture.CreateSystemMemory(&g_Graphics, 800, 600, 0)) || FAILED(capture.FillArgb(0xFF336699)))
        return state.SkipWithError("no capture");
    CSSurface thumbnail;
    double make = 0, pass = 0;
    for (auto _ : state) {
        double t0 = Now();
        MakeSaveThumbnail(&thumbnail);
        double t1 = Now();
        void* bits = nullptr;
        INT pitch = 0;
        if (FAILED(capture.LockRect(nullptr, D3DLOCK_READONLY, &bits, &pitch))) return state.SkipWithError("lock");
        DWORD sum = 0;
        for (UINT y = 0; y < 600; ++y) {
            const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(bits) + y * pitch);
            for (UINT x = 0; x < 800; ++x)
                sum += row[x];
        }
        capture.UnlockRect();
        benchmark::DoNotOptimize(sum);
        double t2 = Now();
        make += Us(t0, t1);
        pass += Us(t1, t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["thumbnail_us"] = make / n;
    state.counters["one_pass_us"] = pass / n;
    state.counters["thumbnail_per_pass"] = pass > 0 ? make / pass : 0;
}
BENCHMARK(BM_ThumbnailToOnePass)->Unit(benchmark::kMicrosecond);

}  // namespace
