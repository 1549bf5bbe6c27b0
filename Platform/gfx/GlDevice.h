// The Direct3D 9 device of the stand-in. Internal to Platform/gfx; callers see IDirect3DDevice9.
//
// The window: CreateDevice and Reset take the present parameters' hDeviceWindow, or the focus window
// when that is null, and draw into its SDL window (Platform/win/SdlWindow.h). A null handle, or one
// that is not a window of the window layer, gives the device a hidden window of its own of the
// back-buffer size: that is how headless runs draw. The device makes an OpenGL 3.3 core context on
// the window, current on the device thread. It never moves or resizes a window of the window layer;
// Windowed FALSE switches it to desktop full screen and TRUE back. The back buffer keeps its own
// size and is scaled into the window's drawable at Present by LetterboxRect, which is also how the
// window maps mouse positions back to back-buffer pixels.
#pragma once

#include <GL/glcorearb.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/GlBuffers.h"
#include "Platform/gfx/GlDeviceLock.h"
#include "Platform/gfx/GlDirect3D.h"
#include "Platform/gfx/GlResources.h"
#include "Platform/gfx/GlShaders.h"
#include "Platform/win/RefCount.h"

struct SDL_Window;

namespace Platform::Gfx {

constexpr UINT kRenderStateCount = 256;
constexpr UINT kStageStateCount = 7;
constexpr UINT kSamplerStateCount = 11;
constexpr UINT kTransformCount = 11;
// The texture unit used for creation and uploads, so the stage bindings stay as they are.
constexpr UINT kUploadUnit = kStages;

// Every state that a D3DSBT_ALL state block holds. Textures are bindings of the holder.
struct SDeviceStates {
    DWORD render[kRenderStateCount];
    DWORD stage[kStages][kStageStateCount];
    DWORD sampler[kStages][kSamplerStateCount];
    CGlTexture* textures[kStages];
    D3DMATRIX transforms[kTransformCount];
    D3DVIEWPORT9 viewport;
    DWORD fvf;
    D3DLIGHT9 light;
    BOOL lightEnabled;
    D3DMATERIAL9 material;
};

// Leaves what it value-initialises as it was: a byte buffer that is written right after it grows
// need not be cleared first.
template <class T>
struct SNoInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = SNoInitAllocator<U>;
    };
    SNoInitAllocator() = default;
    template <class U>
    SNoInitAllocator(const SNoInitAllocator<U>&) {}
    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};
using CByteBuffer = std::vector<BYTE, SNoInitAllocator<BYTE>>;

class CGlStateBlock final : public IDirect3DStateBlock9, public CGlRefCount {
public:
    explicit CGlStateBlock(CGlDevice* device);
    ~CGlStateBlock();
    ULONG AddRef() override { return InrAddRef(); }
    ULONG Release() override { return InrRelease(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT Capture() override;
    HRESULT Apply() override;

private:
    SDeviceStates m_states;
};

class CGlDevice final : public IDirect3DDevice9 {
public:
    static HRESULT Create(CGlDirect3D* d3d, HWND focusWindow, DWORD behaviorFlags,
                          D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** out);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT GetDirect3D(IDirect3D9** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT SetDialogBoxMode(BOOL enable) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow,
                    const RGNDATA* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** surface,
                               HANDLE* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                      IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
    // GfxUpload.h.
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                          const POINT* destPoint);
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetSoftwareVertexProcessing(BOOL software) override;
    BOOL GetSoftwareVertexProcessing() override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                            UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, UINT stride) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;

    // For resources and state blocks.
    CGlDeviceLock& Mutex() { return m_mutex; }
    bool OnDeviceThread() const { return std::this_thread::get_id() == m_thread; }
    // On the device thread: makes the context current and deletes what other threads released.
    // False on any other thread.
    bool EnterGl();
    bool Destroying() const { return m_destroying; }
    // GlOverlay.h.
    HRESULT DrawOverBackBuffer(const std::function<void(UINT width, UINT height)>& draw);
    HRESULT DrawOverlayLayer(bool changed, const RECT& at,
                             const std::function<void(UINT width, UINT height)>& draw);
    void CountUpload(ULONGLONG texels) { m_uploadedTexels += texels; }
    void AddVideoBytes(LONGLONG delta) { m_videoBytes += delta; }
    void OnResourceCreated() { ++m_liveVideoResources; }
    void OnResourceDestroyed() { --m_liveVideoResources; }
    // Device thread with EnterGl done: the OpenGL side of surfaces and textures.
    bool EnsureSurfaceGl(CGlSurface* surface);
    // written: the caller writes every level at once, so new storage is not cleared.
    bool EnsureTextureGl(CGlTexture* texture, bool written = false);
    HRESULT ReadGlRect(CGlSurface* surface, const RECT& rect, BYTE* out, UINT pitch);
    HRESULT WriteGlRect(CGlSurface* surface, const RECT& rect, const BYTE* in, UINT pitch);
    // Any thread: deletes the OpenGL objects now or queues them for the device thread.
    void ReleaseSurfaceGl(CGlSurface* surface);
    void ReleaseTextureGl(CGlTexture* texture);
    // State shared with CGlStateBlock.
    void CaptureStates(SDeviceStates* out);
    void ApplyStates(const SDeviceStates& states);
    static void ReleaseStateTextures(SDeviceStates* states);

    // Test hooks (GfxTestHooks.h).
    void HookLose(UINT lostAnswers);
    void HookFailResets(UINT count, HRESULT failure);
    void HookFailAllocations(UINT count);
    ULONGLONG UploadedTexels() const { return m_uploadedTexels.load(); }
    ULONGLONG GlStorageBytes() const { return m_glStorageBytes.load(); }
    ULONGLONG ShownFrames() const { return m_shownFrames.load(); }
    RECT LastRedrawnRect();
    // Recorded commands that the last replay of the frame record drew.
    size_t LastReplayedCommands();
    // Device thread.
    ULONGLONG GlErrorCount();
    ULONGLONG CompiledPrograms();
    HRESULT Submit();
    HRESULT WaitIdle();
    HRESULT WindowPixel(UINT x, UINT y, D3DCOLOR* pixel);

private:
    enum class ELost { None, Lost, NotReset };
    struct SGlCache {
        GLuint drawFbo = 0;
        GLuint readFbo = 0;
        bool blend = false;
        GLenum blendSrc = GL_ONE, blendDst = GL_ZERO, blendOp = GL_FUNC_ADD;
        bool depthTest = false;
        GLenum depthFunc = GL_LESS;
        bool depthMask = true;
        bool cull = false;
        GLenum cullFace = GL_BACK;
        bool scissor = false;
        GLint viewport[4] = {-1, -1, -1, -1};
        unsigned colorMask = 0xF;
        bool multisample = true;
        GLenum polygonMode = GL_FILL;
        float depthRange[2] = {0.0f, 1.0f};
        GLuint program = 0;
        GLuint vao = 0;
        GLuint arrayBuffer = 0;
        UINT activeUnit = 0;
        GLuint textures[kStages + 1] = {};
    };
    struct SVertexLayout {
        DWORD fvf;
        UINT stride;
        GLuint buffer;
        GLuint vao;
    };
    struct SVertexStream {
        GLuint buffer = 0;
        GLsizeiptr capacity = 0;
    };
    static constexpr UINT kVertexStreams = 4;
    enum { kDeleteTexture, kDeleteRenderbuffer, kDeleteFramebuffer };
    struct SPendingDelete {
        int kind;
        GLuint name;
    };

    // The vertices of an indexed draw and its indices, or those of a user-memory one in index order.
    CByteBuffer m_indexedScratch;
    struct SStreamSource {
        CGlVertexBuffer* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };
    static constexpr UINT kStreamSources = 8;
    // Bindings of the buffer draws (not part of state blocks).
    SStreamSource m_streamSources[kStreamSources];
    CGlIndexBuffer* m_indexBuffer = nullptr;
    CGlVertexDeclaration* m_declaration = nullptr;
    void InrUnbindBuffers();

    explicit CGlDevice(CGlDirect3D* d3d);
    ~CGlDevice();

    HRESULT InrInit(HWND focusWindow, D3DPRESENT_PARAMETERS* params);
    HRESULT InrValidatePresent(const D3DPRESENT_PARAMETERS& in, D3DPRESENT_PARAMETERS* out);
    HRESULT InrMakeSwapChain();
    void InrApplyWindowMode();
    void InrSetDefaultStates();
    void InrInitGlState();
    void InrProcessPendingDeletes();
    HRESULT InrCheckVideoAllocation();
    // A new default-pool object: its bytes accounted and counted as alive until it is deleted.
    template <class T>
    void InrRegisterVideo(T* object, ULONGLONG bytes);
    // The first reference; the OpenGL object waits for the first use.
    template <class T, class I>
    HRESULT InrFinishCreate(T* object, I** out);

    void InrDeleteGl(int kind, GLuint name);
    GLuint InrSurfaceFbo(CGlSurface* surface);
    // Clears a texture level or a render buffer through the scratch framebuffer.
    // The whole image, or only area when given.
    void InrClearGlImage(GLuint texture, GLint level, GLuint renderbuffer, bool depth, bool opaque,
                         const RECT* area = nullptr);
    void InrBindUploadTexture(GLuint texture);
    // A single-sampled copy of a multisampled surface for reading; valid until the next call.
    GLuint InrResolve(CGlSurface* surface);
    static void InrMarkWritten(CGlSurface* surface);
    // UpdateTexture of a single-level texture whose system memory was written only inside touched.
    HRESULT InrUploadTouched(CGlTexture* source, CGlTexture* dest, const RECT& touched);
    // Collects OpenGL's pending errors; true when one of them was GL_OUT_OF_MEMORY.
    bool InrDrainGlErrors();

    // Bindings held by the device.
    static void InrBindSurface(CGlSurface* surface);
    static void InrUnbindSurface(CGlSurface* surface);
    static CGlSurface* InrSurface(IDirect3DSurface9* surface);
    static CGlTexture* InrTexture(IDirect3DBaseTexture9* texture);

    // Drawing.
    // forDraw: for a draw, whose depth test (when on) makes a waiting clear of the depth surface.
    bool InrBindRenderTarget(bool forDraw = true);
    // indexed: the draw's indices were laid out by InrCullOrder.
    // blendless: the draw's blending is known to leave its colours as they are.
    void InrApplyDrawStates(bool indexed, bool blendless = false);
    // An indexed draw with solid fill culls through the order of its indices against one fixed
    // OpenGL cull state, since a software rasteriser pays dearly for each change of that state:
    // the Direct3D cull mode such a draw's indices are laid out for (D3DCULL_CCW keeps them as
    // they are, D3DCULL_CW swaps each triangle's 2nd and 3rd, D3DCULL_NONE gives each triangle in
    // both windings), or 0 when the draw keeps OpenGL's cull state instead. Lines and points keep
    // it, as their pixels depend on the direction of their edges.
    DWORD InrCullOrder() const;
    bool InrBindStages(DWORD fvf);
    void InrSetFixedUniforms(SGlProgram* program);
    void InrBindVertexLayout(DWORD fvf, UINT stride);
    void InrSetDrawFbo(GLuint fbo);
    void InrSetReadFbo(GLuint fbo);
    void InrSetScissor(bool enable, GLint x = 0, GLint y = 0, GLsizei w = 0, GLsizei h = 0);
    void InrSetViewport(GLint x, GLint y, GLsizei w, GLsizei h);
    void InrSetColorMask(unsigned mask);
    void InrSetDepthMask(bool enable);
    void InrSetActiveUnit(UINT unit);
    void InrBindTexture(UINT unit, GLuint texture);
    void InrSetProgram(GLuint program);
    void InrSetEnable(GLenum cap, bool enable, bool& cached);
    void InrUpdateSampler(UINT stage);
    HRESULT InrBlit(CGlSurface* source, const RECT& sourceRect, CGlSurface* dest, const RECT& destRect,
                    GLenum filter);
    // Device thread, validated calls with the context current.
    HRESULT InrClearNow(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z);
    // Records or draws a triangle list of vertices in fvf's layout. With vertexCount 0 the vertices
    // are the list's corners in order; else `vertices` holds that many vertices followed by the
    // list's 16-bit indices into them.
    HRESULT InrDrawVertices(DWORD fvf, UINT primitiveCount, const void* vertices, UINT stride,
                            UINT vertexCount = 0);
    // Whether a draw now would be kept in the frame record rather than drawn.
    bool InrKeepsDraw() const;
    HRESULT InrDrawNow(DWORD fvf, UINT primitiveCount, const void* vertices, UINT stride, UINT vertexCount);
    // Copies bytes into the vertex streams at a multiple of align and leaves that stream bound;
    // answers their offset in it.
    GLsizeiptr InrStreamBytes(const void* bytes, GLsizeiptr size, GLsizeiptr align);
    // Draws what InrDrawNow would from vertices (and indices) already at offset in the bound stream,
    // with the stages and render target bound; vertices is the CPU copy of those bytes.
    HRESULT InrDrawStreamed(DWORD fvf, UINT primitiveCount, UINT stride, UINT vertexCount, GLsizeiptr offset,
                            const void* vertices);

    // The frame record (GlFrameRecord.cpp): from a clear of the whole back buffer and its depth up to
    // Present, clears and draws into the back buffer are kept rather than drawn. A frame whose record
    // equals that of the picture on screen is then neither drawn nor presented: with a software
    // rasteriser, drawing and presenting an unchanged picture is most of an idle frame's cost. Every
    // other call that reaches OpenGL draws the record first (EnterGl), so nothing can tell it apart.
    // A record that differs from the one on screen only in the vertices of pre-transformed draws is
    // drawn again only inside their old and new bounds: outside them every command writes what it
    // wrote before, and the back buffer still holds that.
    // A copy of the back buffer into another surface (a screen effect's capture) is kept too: the
    // surface already holds it when the commands before it are those of the picture on screen.
    struct SRecordedCopy {
        CGlSurface* to;  // bound until the record goes
        RECT from, rect;
        GLenum filter;
    };
    struct SRecordedCommand {
        bool clear;
        UINT states;  // index into m_recordStates
        DWORD flags;
        D3DCOLOR color;
        float z;
        UINT primitiveCount;
        UINT stride;
        size_t vertices;  // offset into m_recordVertices
        DWORD fvf;
        UINT vertexCount;  // indexed: the vertices before the indices; 0 for a plain list
        UINT copy;         // a copy: 1 + its index in m_recordCopies; 0 for a clear or a draw
    };
    // The context current on the device thread, without touching the record.
    bool InrEnterContext();
    bool InrRecordsBackBuffer() const;
    bool InrStartsRecord(DWORD flags) const;
    void InrRecord(SRecordedCommand command, const void* vertices, size_t bytes);
    // Room for a draw's bytes at the end of m_recordVertices, starting at a multiple of its stride
    // so that the record reaches OpenGL in one upload and each draw still starts on a whole vertex.
    BYTE* InrRecordSpace(size_t bytes, UINT stride);
    // The same as InrRecord for a draw whose vertices were already placed by InrRecordSpace.
    void InrRecordPlaced(SRecordedCommand command, size_t bytes);
    void InrRecordCopy(CGlSurface* to, const RECT& from, const RECT& rect, GLenum filter);
    // Uploads the vertices of the record's draws from `begin` on at once; false (nothing uploaded)
    // when their strides have no common multiple small enough to place them all, and each draw then
    // streams its own. *base: the stream offset of the record's first byte.
    bool InrUploadRecord(size_t begin, GLsizeiptr* base);
    void InrReplayRecord();
    void InrDropRecord();
    // Whether a recorded command samples the texture or a recorded copy writes into it.
    bool InrRecordTouches(const CGlTexture* texture) const;
    // The context for writing the texture's texels: the record is drawn first only when one of its
    // commands must see the old texels; else it stays a record, and the next Present draws it whole
    // (the picture on screen may hold the old texels, so it can no longer stand for this frame).
    bool InrEnterForTextureWrite(const CGlTexture* texture);
    // The part of the back buffer where the record differs from the one on screen, and the first
    // command that differs; false when the two differ in anything else, or over so much of it that
    // a whole redraw costs no more.
    bool InrDamageSinceShown(RECT* damage, size_t* firstChanged) const;
    // The first command a damage-limited replay must draw: past the under layer when it holds what
    // the unchanged commands before the first changed one put in the damage, after copying that in.
    size_t InrRestoreUnderLayer();
    // Whether the commands from the first changed one on can be drawn over the under layer.
    bool InrUnderLayerFits() const;
    // Copies the damage as the commands before `count` left it into the under layer.
    void InrTakeUnderLayer(size_t count);
    void InrDropUnderLayer();
    void InrDropOverlayLayer();
    // Draws into the back buffer and its depth with states of their own: the caller's targets and
    // states come back when it goes.
    class CBackBufferScope {
    public:
        explicit CBackBufferScope(CGlDevice& device);
        ~CBackBufferScope();
        CBackBufferScope(const CBackBufferScope&) = delete;
        CBackBufferScope& operator=(const CBackBufferScope&) = delete;

    private:
        CGlDevice& m_device;
        CGlSurface* const m_target;
        CGlSurface* const m_depth;
        SDeviceStates m_saved{};
    };

    // One recorded command as the next frame compares it.
    struct SCommandKey {
        std::uint64_t states;   // the device states it ran with
        std::uint64_t command;  // its fields and vertices
        RECT bounds;            // the pixels it can write, when bounded
        bool bounded;
    };

    CAtomicRefCount m_refs{1};
    CGlDirect3D* m_d3d;
    CGlDeviceLock m_mutex;
    std::thread::id m_thread;
    bool m_destroying = false;

    D3DPRESENT_PARAMETERS m_params{};
    SDL_Window* m_window = nullptr;
    bool m_ownWindow = false;
    void* m_context = nullptr;
    CGlSurface* m_backBuffer = nullptr;
    CGlSurface* m_autoDepth = nullptr;

    SDeviceStates m_states{};
    CGlSurface* m_renderTarget = nullptr;
    CGlSurface* m_depthSurface = nullptr;
    bool m_inScene = false;
    BOOL m_softwareVertexProcessing = FALSE;
    std::uint64_t m_viewportStamp = 0;
    // Moves on with every change of what the transformed programs' uniforms are made of.
    std::uint64_t m_fixedStamp = 0;
    bool m_samplerDirty[kStages] = {true, true};

    ELost m_lost = ELost::None;
    bool m_lostByMinimise = false;
    UINT m_lostAnswers = 0;
    UINT m_failResets = 0;
    HRESULT m_resetFailure = D3DERR_DEVICELOST;
    UINT m_failAllocations = 0;

    std::atomic<ULONGLONG> m_uploadedTexels{0};
    // Bytes of OpenGL storage made for surfaces and textures and not yet deleted.
    std::atomic<ULONGLONG> m_glStorageBytes{0};
    std::atomic<ULONGLONG> m_shownFrames{0};
    ULONGLONG m_glErrors = 0;
    std::atomic<LONGLONG> m_videoBytes{0};
    std::atomic<LONG> m_liveVideoResources{0};

    // OpenGL objects of the device.
    SGlCache m_cache;
    CGlShaderCache m_shaders;
    SStageKey m_programKey{~0ull};
    SGlProgram* m_program = nullptr;
    std::vector<SVertexLayout> m_layouts;
    SVertexStream m_vertexStreams[kVertexStreams];
    UINT m_vertexStream = 0;
    GLsizeiptr m_vertexOffset = 0;
    GLuint m_samplers[kStages] = {};
    GLuint m_scratchFbo = 0;
    CGlSurface* m_resolveTemp = nullptr;
    bool m_anisotropy = false;
    std::mutex m_pendingMutex;
    std::vector<SPendingDelete> m_pending;
    std::atomic<bool> m_hasPending{false};

    bool m_recording = false;
    std::vector<SRecordedCommand> m_record;
    std::vector<SRecordedCopy> m_recordCopies;
    std::vector<SDeviceStates> m_recordStates;
    CByteBuffer m_recordVertices;
    std::uint64_t m_recordHash = 0;
    std::uint64_t m_recordStatesHash = 0;
    // The hashes of the last recorded state set, 64 bytes at a time: a draw mostly changes a few
    // states of the set before it, and only the blocks that differ are hashed again.
    static constexpr size_t kStateBlockBytes = 64;
    static constexpr size_t kStateBlocks = (sizeof(SDeviceStates) + kStateBlockBytes - 1) / kStateBlockBytes;
    std::uint64_t m_recordStateBlocks[kStateBlocks] = {};
    std::vector<SCommandKey> m_recordKeys;
    std::vector<SCommandKey> m_shownKeys;
    // While set, a replay writes inside m_damage only (InrSetScissor keeps to it).
    bool m_damageLimited = false;
    RECT m_damage{};
    RECT m_lastRedrawn{};
    size_t m_lastReplayed = 0;
    size_t m_firstChanged = 0;
    // The under layer: what the first m_underCount commands of the record put inside m_underRect, so
    // that a blinking highlight over a still screen redraws itself and not the screen beneath it.
    // Valid while every frame shown since it was taken kept those commands; sized to its rectangle
    // and made when first needed.
    CGlSurface* m_under = nullptr;
    RECT m_underRect{};
    size_t m_underCount = 0;
    bool m_underValid = false;
    // The overlay layer (GlOverlay.h): a texture of the back buffer's size that the device owns, so
    // that it neither counts as a default-pool resource for Reset nor outlives one.
    CGlTexture* m_overlayLayer = nullptr;
    // A swap leaves the window's picture as it was, so a partly redrawn frame reaches it in part.
    bool m_windowKeepsPicture = false;
    // Something outside the record reached OpenGL since the last Present.
    bool m_frameTainted = true;
    // The picture on screen, when it came from an untainted record.
    bool m_shownValid = false;
    std::uint64_t m_shownHash = 0;
    int m_shownWidth = 0, m_shownHeight = 0;
    std::uint64_t m_shownLosses = 0;

    // A software rasteriser pays for linear filtering and blending per pixel: a draw whose picture is
    // provably the same without them is drawn without (GlDeviceDraw.cpp).
    struct SDrawShortcuts {
        bool nearest[kStages] = {};
        bool blendless = false;
        bool whiteDiffuse = false;  // every vertex colour is opaque white
        bool alphaPasses = false;   // every fragment passes the alpha test
        bool largeCopy = false;     // a large texture copied texel by texel, unchanged
    };
    // For a draw of count vertices (CPU bytes) with the stages bound.
    SDrawShortcuts InrDrawShortcuts(DWORD fvf, const BYTE* vertices, UINT stride, UINT count) const;
    void InrBindSampler(UINT stage, bool nearest);
    // Makes key's program current with its uniforms.
    bool InrUseProgram(SStageKey key);
    // Makes the clear of all of depth that waits for a draw testing it.
    void InrMakePendingDepthClear(CGlSurface* depth);
    // Each stage's sampler with the same addressing and nearest filtering, and which one is bound.
    GLuint m_nearestSamplers[kStages] = {};
    bool m_nearestBound[kStages] = {};
    // A draw tested depth since the depth surface was last cleared: a large copy leaves it attached.
    bool m_depthDrawn = false;

    friend class CGlStateBlock;
};

}  // namespace Platform::Gfx
