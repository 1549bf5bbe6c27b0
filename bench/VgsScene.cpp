// The sample's lamp square scene with its scripts on the headless device the tests use, side by
// side with what it is held against in the same run:
// - one frame of the scene (motion update, camera, draw calls up to EndScene) against its
//   triangles drawn already transformed, with the same vertex colours and first texture
//   coordinates, in one DrawPrimitiveUP: the calling thread's CPU of each, up to EndScene and
//   then the same with the submission to OpenGL (the device keeps a frame's draws until Present,
//   and the calls into OpenGL that handing them over makes are the frame's cost too);
// - the bloom pass against one full-screen textured quad: the calling thread's CPU, and the wall
//   time with OpenGL's wait for the rasteriser.
// - a frame of the adventure's 3D object holding the same scene (its move with a playing
//   sub-animation, its draw) against the scene moved and drawn directly: the calling thread's CPU.
// OpenGL's wait (glFinish) is taken apart from the CPU figures, as in GfxQuads.cpp.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/vgs/VGSTexture.h"
#include "bench/BenchDevice.h"
#include "Common/vgs/VGScene.h"
#include "Game/AdvPart/AdvWedObject.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "bench/BenchFrame.h"
#include "tools/lib/VgsWriter.h"

namespace {

// The camera circles the great lamp once in 40 s at a fixed height, looking at the lantern's foot.
void OrbitCamera(DWORD ms, D3DXVECTOR3* eye, D3DXVECTOR3* target) {
    // The remainder comes first, so the float keeps its precision however long the run. At 10000
    // ms the angle is a quarter turn and the eye is near 26, 9, 0; at 0 and again at 40000 ms it
    // is at 0, 9, -26.
    const float angle = static_cast<float>(ms % 40000) / 40000.0f * 6.2831853f;
    *eye = D3DXVECTOR3(26.0f * std::sin(angle), 9.0f, -26.0f * std::cos(angle));
    *target = D3DXVECTOR3(0, 7.5f, 0);
}

using Bench::ThreadCpuSeconds;

// A default-pool texture of one colour.
class CBenchTexture : public CVGSTexture {
public:
    // The pixels are written into a system-memory texture and copied across, since a default-pool
    // render target cannot be locked for writing.
    CBenchTexture(IDirect3DDevice9* device, UINT size, DWORD argb) {
        IDirect3DTexture9* system = nullptr;
        // Made as a render target because the bloom benchmark hands two of these to the pass as
        // its working textures.
        device->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_Texture,
                              nullptr);
        device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr);
        D3DLOCKED_RECT locked{};
        system->LockRect(0, &locked, nullptr, 0);
        for (UINT y = 0; y < size; ++y) {
            // Rows are stepped by the pitch the lock reports, which may be larger than four bytes
            // times the width.
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            // Cells of 8 by 8 pixels alternate between the colour and a variant with one bit
            // flipped in each of red, green and blue. For 0xFFC0A080 the other cells are
            // 0xFFE080A0; alpha stays as given.
            for (UINT x = 0; x < size; ++x) row[x] = argb ^ ((x ^ y) & 8 ? 0x202020u : 0);
        }
        system->UnlockRect(0);
        // The copy needs the source unlocked, and both textures must agree in format and size.
        // After it the system copy has served its purpose and is released.
        device->UpdateTexture(system, m_Texture);
        system->Release();
    }
    ~CBenchTexture() {
        if (m_Texture) m_Texture->Release();
    }
    // The texture stays owned by this object: callers get the pointer without an added reference
    // and must not keep it longer than the object lives.
    IDirect3DTexture9* GetD3DTexture() override { return m_Texture; }

private:
    IDirect3DTexture9* m_Texture = nullptr;
};

// The sample's scene, written by the scene tool's library from its source and parsed on the device.
bool LoadSampleScene(benchmark::State& state, IDirect3DDevice9* device, CVGScene* scene) {
    // The text is turned into the binary form and then goes through a real file, because the
    // scene's parser reads from a file handle. Each failure marks the benchmark as skipped and
    // answers false, so callers only need to return.
    std::ifstream in(TALVONEX_SAMPLE_DIR "/scenes/lamp_square.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Tools::SVgsScene source;
    std::string error;
    if (!Tools::ParseVgsSource(text.str(), &source, &error)) {
        state.SkipWithError(("the sample scene does not parse: " + error).c_str());
        return false;
    }
    const Tools::Bytes bytes = Tools::BuildVgsFile(source);
    const std::string path = "/tmp/talvonex_bench_lamp_square.vgs";
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // handle below is opened for reading.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const HANDLE file = CreateFileW(Platform::Utf8ToUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The device is set before parsing, as the scene is parsed on it.
    scene->SetDevice(device, false, false);
    const HRESULT hr = scene->Parse(file, static_cast<LONGLONG>(bytes.size()));
    // The handle is closed and the file deleted before the result is tested, so a failed load
    // leaves neither behind.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    std::remove(path.c_str());
    // A scene without a camera is refused here because the benchmarks use GetCamera(-1) without
    // testing it for null.
    if (FAILED(hr) || scene->GetCamera(-1) == nullptr) {
        state.SkipWithError("the sample scene does not load");
        return false;
    }
    scene->Prepare();
    return true;
}

// The field order is fixed by the vertex format below: four position floats, the colour, then one
// pair of texture coordinates, 28 bytes in all. Reordering the fields would make Direct3D read the
// wrong data without an error.
struct SScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
// XYZRHW marks the positions as screen coordinates, so Direct3D applies no world, view or
// projection matrix and no lighting to them.
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Every triangle of the scene as the camera sees it now, in screen pixels.
std::vector<SScreenVertex> TransformedTriangles(CVGScene& scene, const CVGSCamera& camera) {
    // Indexed vertices are written out one by one, three for each triangle, so the caller gets the
    // triangle count by dividing the size by 3. This must run after the scene has moved and the
    // camera is set, or it would describe another frame.
    std::vector<SScreenVertex> out;
    for (CVGSObject* object : scene.GetDrawList()) {
        const CVGSMesh* mesh = object->m_pMesh;
        if (mesh == nullptr) continue;
        D3DXMATRIX m;
        object->GetMatrix(&m);
        // Direct3D multiplies row vectors from the left, so the order is object, view, projection;
        // swapping the factors would give other positions.
        D3DXMatrixMultiply(&m, &m, &camera.m_View);
        D3DXMatrixMultiply(&m, &m, &camera.m_Projection);
        for (const SVGSSubset& subset : mesh->m_Subsets) {
            for (WORD index : subset.indices) {
                D3DXVECTOR4 p;
                D3DXVec3Transform(&p, &mesh->m_Positions[index], &m);
                // A w of exactly zero would make the divisions below infinite, so a tiny value
                // stands in for it.
                const float w = p.w != 0 ? p.w : 1e-6f;
                // Maps -1 to 1 onto 800 by 600 pixels with y turned downwards. The centre gives
                // 399.5, 299.5 and the right edge 799.5; the half pixel is there because Direct3D
                // 9 puts pixel centres on whole coordinates. The stored 1 / w keeps the texture
                // mapping perspective-correct.
                out.push_back({p.x / w * 400 + 400 - 0.5f, -p.y / w * 300 + 300 - 0.5f, p.z / w, 1 / w,
                               mesh->m_Colors[index], mesh->m_Uv[0][index].x, mesh->m_Uv[0][index].y});
            }
        }
    }
    return out;
}

// Sets the states again for every draw, because the scene or the bloom pass has used the same
// device in between and may have left others.
void SetScreenStates(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
    device->SetFVF(kScreenFvf);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // Ends the texture stages after the first, so the colour is just the texture times the vertex
    // colour, whatever was set up for later stages.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTexture(0, texture);
}

void BM_LampSquareFrame(benchmark::State& state) {
    Bench::CBenchDevice bench;
    if (!bench.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    IDirect3DDevice9* device = bench.Graphics().m_pDevice;
    {
        CVGScene scene;
        if (!LoadSampleScene(state, device, &scene)) return;
        CBenchTexture texture(device, 64, 0xFFC0A080);
        // Every material gets the very texture the flat draw uses, so the two sides do not differ
        // by their first textures. The materials hold a plain pointer, so the texture has to
        // outlive their use of it.
        for (const auto& material : scene.m_Materials.elements) material->m_pTexture[0] = &texture;
        CVGSCamera* camera = scene.GetCamera(-1);
        DWORD clock = 0;
        // CPU time up to EndScene and CPU time of the submission are summed apart for each side,
        // which allows a ratio with and without the submission.
        double sceneCpu = 0, flatCpu = 0, sceneSubmitCpu = 0, flatSubmitCpu = 0, waitSeconds = 0;
        size_t triangles = 0;
        for (auto _ : state) {
            // The scene: scripts, camera and draw calls.
            const auto start = std::chrono::steady_clock::now();
            double cpu = ThreadCpuSeconds();
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            // The camera's clock advances by the same 16 ms as the scene, so the view depends on
            // the number of iterations and not on how fast they run.
            clock += 16;
            scene.UpdateMotion(16);
            D3DXVECTOR3 eye, target;
            OrbitCamera(clock, &eye, &target);
            camera->SetEyeV(&eye);
            camera->SetTargetV(&target);
            camera->Apply(device);
            device->BeginScene();
            scene.Draw(true, nullptr);
            device->EndScene();
            sceneCpu += ThreadCpuSeconds() - cpu;
            const auto sceneEnd = std::chrono::steady_clock::now();
            cpu = ThreadCpuSeconds();
            // Submission gets its own timing, after the clock for the scene has been read. It has
            // to be forced here, or the work would be done at a later call and be charged to
            // something else.
            Platform::GfxSubmit(device);
            sceneSubmitCpu += ThreadCpuSeconds() - cpu;
            // The same triangles, transformed beforehand (not timed), to be drawn in one call. Made
            // before the wait, so that each side starts its timing just after a wait for the
            // rasteriser, which leaves both sides' data equally far from the processor's caches.
            const std::vector<SScreenVertex> flat = TransformedTriangles(scene, *camera);
            // Overwritten in each iteration, so the counter at the end shows the count of the last
            // frame.
            triangles = flat.size() / 3;
            auto waitStart = std::chrono::steady_clock::now();
            Platform::GfxWaitIdle(device);
            waitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count();

            cpu = ThreadCpuSeconds();
            // The same clear as on the scene's side, so its cost is in both figures and the
            // triangles start from an empty depth buffer.
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            device->BeginScene();
            SetScreenStates(device, texture.GetD3DTexture());
            // The vertices are read from the caller's memory during the call, so the vector may be
            // dropped at the end of the iteration.
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(triangles), flat.data(),
                                    sizeof(SScreenVertex));
            device->EndScene();
            flatCpu += ThreadCpuSeconds() - cpu;
            cpu = ThreadCpuSeconds();
            Platform::GfxSubmit(device);
            flatSubmitCpu += ThreadCpuSeconds() - cpu;
            waitStart = std::chrono::steady_clock::now();
            Platform::GfxWaitIdle(device);
            waitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count();
            // The time reported for an iteration is the scene's wall time from the clear to
            // EndScene. Submission, waiting and the flat draw appear only in the counters.
            state.SetIterationTime(std::chrono::duration<double>(sceneEnd - start).count());
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["scene_cpu_ms"] = sceneCpu * 1e3 / frames;
        state.counters["pretransformed_cpu_ms"] = flatCpu * 1e3 / frames;
        state.counters["ratio_scene_to_pretransformed"] = flatCpu > 0 ? sceneCpu / flatCpu : 0;
        state.counters["scene_submit_cpu_ms"] = sceneSubmitCpu * 1e3 / frames;
        state.counters["pretransformed_submit_cpu_ms"] = flatSubmitCpu * 1e3 / frames;
        // Sums are compared, not the mean of the single ratios: 3 and 1 ms for the scene against 1
        // and 1 ms for the flat draw give 2. Without any measured time the counter is 0 instead of
        // a division by zero.
        state.counters["ratio_with_submit"] =
            flatCpu + flatSubmitCpu > 0 ? (sceneCpu + sceneSubmitCpu) / (flatCpu + flatSubmitCpu) : 0;
        state.counters["gl_finish_ms"] = waitSeconds * 1e3 / frames;
        state.counters["triangles"] = static_cast<double>(triangles);
        // The texture is declared after the scene and so is destroyed before it. Clearing here
        // empties the scene while the texture and the device still exist.
        scene.Clear();
    }
}

// Manual time makes the library use the values handed to SetIterationTime; without it the waits
// and the flat draw would be counted too.
BENCHMARK(BM_LampSquareFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BloomPass(benchmark::State& state) {
    Bench::CBenchDevice bench;
    if (!bench.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    IDirect3DDevice9* device = bench.Graphics().m_pDevice;
    {
        // The two working textures are 256 square while the screen is 800 by 600, so the pass
        // works at a smaller size than the picture it treats.
        CBenchTexture a(device, 256, 0xFF000000), b(device, 256, 0xFF000000);
        CBenchTexture picture(device, 256, 0xFFC08040);
        CVGSBloom bloom;
        // Two triangles cover the screen. The corners at -0.5 and 799.5 span 800 pixels and apply
        // the same half-pixel shift as the transformed triangles above.
        const SScreenVertex quad[6] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},  {799.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                       {-0.5f, 599.5f, 0, 1, 0xFFFFFFFF, 0, 1}, {799.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                       {799.5f, 599.5f, 0, 1, 0xFFFFFFFF, 1, 1}, {-0.5f, 599.5f, 0, 1, 0xFFFFFFFF, 0, 1}};
        double bloomCpu = 0, quadCpu = 0, bloomWall = 0, quadWall = 0;
        for (auto _ : state) {
            // Cleared before the clock starts, so that each bloom pass reads the same plain
            // picture and not the quad of the previous iteration.
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF302010, 1.0f, 0);
            auto start = std::chrono::steady_clock::now();
            double cpu = ThreadCpuSeconds();
            bloom.Run(device, 800, 600, &a, &b);
            bloomCpu += ThreadCpuSeconds() - cpu;
            // The wait lies outside the CPU figure but inside the wall time, which is why the pass
            // has both a CPU and a wall counter.
            Platform::GfxWaitIdle(device);
            const double bloomSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            bloomWall += bloomSeconds;

            start = std::chrono::steady_clock::now();
            cpu = ThreadCpuSeconds();
            device->BeginScene();
            SetScreenStates(device, picture.GetD3DTexture());
            // SetScreenStates has just switched the depth test on. This loop clears only the
            // colour, so the quad must not depend on what the depth buffer holds.
            device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(SScreenVertex));
            device->EndScene();
            quadCpu += ThreadCpuSeconds() - cpu;
            Platform::GfxWaitIdle(device);
            quadWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Only the bloom pass, with its wait, is reported as the iteration's time; the quad is
            // seen through its counters.
            state.SetIterationTime(bloomSeconds);
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["bloom_cpu_ms"] = bloomCpu * 1e3 / frames;
        state.counters["quad_cpu_ms"] = quadCpu * 1e3 / frames;
        state.counters["bloom_ms_with_gl"] = bloomWall * 1e3 / frames;
        state.counters["quad_ms_with_gl"] = quadWall * 1e3 / frames;
        state.counters["ratio_cpu"] = quadCpu > 0 ? bloomCpu / quadCpu : 0;
        state.counters["ratio_with_gl"] = quadWall > 0 ? bloomWall / quadWall : 0;
    }
}

BENCHMARK(BM_BloomPass)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every channel keyed at five points, looping, so that each frame advances and evaluates all.
constexpr const char* kRoundSubAnimation = R"(
KeyFrame 0 { BgColor 0 0 0 255 linear; CamPosition 0 9 -26 spline; CamLookAt 0 7 0 spline; CamFov 4500 linear;
  CamRange 1 2000 linear; FogColor 10 10 40 linear; FogRange 40 160 linear; BloomBlur 4 none;
  BloomPower 128 linear; BloomShade 0 linear; }
KeyFrame 1000 { CamPosition 18 9 -18 spline; CamLookAt 0 8 0 spline; BloomPower 160 linear; }
KeyFrame 2000 { CamPosition 26 9 0 spline; CamFov 5000 linear; }
KeyFrame 3000 { CamPosition 18 9 18 spline; CamLookAt 0 7 0 spline; BloomPower 128 linear; }
KeyFrame 4000 { BgColor 0 0 0 255 linear; CamPosition 0 9 26 spline; CamFov 4500 linear; FogRange 40 160 linear; }
)";

// Writes the text to a temporary file, as the animation loads from a handle. On failure the
// benchmark is already marked as skipped when this answers false.
bool LoadSubAnimation(benchmark::State& state, AdvPart::CObject3DSubAnimation* animation) {
    const std::string path = "/tmp/talvonex_bench_round.def";
    std::ofstream(path, std::ios::binary) << kRoundSubAnimation;
    const HANDLE file = CreateFileW(Platform::Utf8ToUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HRESULT hr = animation->SetLoop(true);
    // Loading is tried only if the loop setting was accepted. The length is that of the text
    // without its terminating zero, matching the bytes written to the file.
    if (SUCCEEDED(hr)) hr = animation->Load(file, static_cast<DWORD>(std::string(kRoundSubAnimation).size()), false);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    std::remove(path.c_str());
    if (FAILED(hr)) state.SkipWithError("the sub-animation does not load");
    return SUCCEEDED(hr);
}

void BM_WedObjectFrame(benchmark::State& state) {
    Bench::CBenchDevice bench(&g_Graphics);
    if (!bench.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    {
        AdvPart::CTWork_AdvWedObject object;
        CVGScene direct;
        // The tests stop at the first failure, and each loader has then set its own message. The
        // object and the direct side get separate copies of the scene, so that moving one does not
        // advance the other.
        if (!LoadSampleScene(state, device, &object.scene) || !LoadSampleScene(state, device, &direct) ||
            !LoadSubAnimation(state, &object.subAnimation))
            return;
        CBenchTexture texture(device, 64, 0xFFC0A080);
        // The object's scene has a type of its own, and the list needs one pointer type, hence the
        // cast to the base class.
        for (CVGScene* scene : {static_cast<CVGScene*>(&object.scene), &direct})
            for (const auto& material : scene->m_Materials.elements) material->m_pTexture[0] = &texture;
        // The scene was parsed straight into the object and not through its own loading, so the
        // flags and the phase that mark it as loaded and its sub-animation as playing are set by
        // hand.
        object.loaded = true;
        object.phase = AdvPart::WED_PHASE_LOADED;
        object.subAnimPlaying = true;
        SAdvWedObjectState camera = AdvPart::DefaultWedObjectState();
        const float eye[] = {0, 9, -26, 0, 7, 0};
        // The state takes the eye and the target as six consecutive values: index 0 to 2 are the
        // eye 0, 9, -26 and 3 to 5 the target 0, 7, 0.
        for (DWORD i = 0; i < 6; ++i) AdvPart::SetWedStateFloat(&camera, AdvPart::WED_STATE_EYE + i, eye[i]);
        object.SetState(camera);
        CVGSCamera* directCamera = direct.GetCamera(-1);
        // The same eye and target as in the object's state, so both sides start from one view.
        directCamera->SetEye(0, 9, -26);
        directCamera->SetTarget(0, 7, 0);
        double objectCpu = 0, directCpu = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            double cpu = ThreadCpuSeconds();
            object.Move(16);
            // Both sides draw through DrawScene, so what it costs by itself is in both figures,
            // and the ratio shows the rest.
            g_Graphics.DrawScene([&object] { return object.Draw(); });
            objectCpu += ThreadCpuSeconds() - cpu;
            const auto objectEnd = std::chrono::steady_clock::now();
            // Submitting and waiting between the sides keeps one side's pending work from being
            // charged to the other.
            Platform::GfxSubmit(device);
            Platform::GfxWaitIdle(device);

            cpu = ThreadCpuSeconds();
            direct.UpdateMotion(16);
            g_Graphics.DrawScene([&] {
                // Resets the depth to the far value, so that depths left from the object's drawing
                // cannot hide the triangles of the direct scene.
                device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0);
                directCamera->Apply(device);
                return direct.Draw(true, nullptr);
            });
            directCpu += ThreadCpuSeconds() - cpu;
            Platform::GfxSubmit(device);
            Platform::GfxWaitIdle(device);
            // The iteration's time is the object's wall time alone, taken before submission and
            // waiting.
            state.SetIterationTime(std::chrono::duration<double>(objectEnd - start).count());
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["object_cpu_ms"] = objectCpu * 1e3 / frames;
        state.counters["direct_cpu_ms"] = directCpu * 1e3 / frames;
        state.counters["ratio_object_to_direct"] = directCpu > 0 ? objectCpu / directCpu : 0;
        // Both scenes are emptied here because the texture their materials point to is declared
        // later and so is destroyed first.
        object.scene.Clear();
        direct.Clear();
    }
}

BENCHMARK(BM_WedObjectFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
