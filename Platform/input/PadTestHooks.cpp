/*
 * Makes pads out of SDL's virtual joysticks, so that tests drive the same SDL paths as a device.
 * The constructor starts the pad interfaces, attaches the joystick and opens it; the setters
 * change a value and pump SDL at once. Motor requests come back through InrOnRumble into a list
 * that Rumbles copies. Detach or the destructor takes the pad away again.
 */
#include "Platform/input/PadTestHooks.h"

#include <SDL.h>

#include <mutex>

#include "Platform/input/PadBackend.h"

namespace Platform {

// Lives on the heap because SDL keeps its address as the callback's user data, so it must stay put
// while the pad is attached.
struct CVirtualPad::SState {
    // Whether a StopPads is owed.
    bool started = false;
    // Device indices shift as pads come and go; the instance id does not, so Detach finds the pad
    // by it.
    SDL_JoystickID id = -1;
    SDL_Joystick* joystick = nullptr;
    // Guards rumbles, which SDL's callback may append to from another thread.
    mutable std::mutex mutex;
    std::vector<SRumble> rumbles;
};

namespace {

// The setters pass these numbers to SDL unconverted, so the enums must keep SDL's values.
static_assert(int{PAD_AXIS_RIGHT_TRIGGER} == SDL_CONTROLLER_AXIS_TRIGGERRIGHT &&
              int{PAD_AXIS_LEFT_Y} == SDL_CONTROLLER_AXIS_LEFTY);
static_assert(int{PAD_BUTTON_GUIDE} == SDL_CONTROLLER_BUTTON_GUIDE &&
              int{PAD_BUTTON_RIGHT} == SDL_CONTROLLER_BUTTON_DPAD_RIGHT &&
              int{PAD_BUTTON_LEFT_SHOULDER} == SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
static_assert(PAD_HAT_UP == SDL_HAT_UP && PAD_HAT_RIGHT == SDL_HAT_RIGHT && PAD_HAT_DOWN == SDL_HAT_DOWN &&
              PAD_HAT_LEFT == SDL_HAT_LEFT && PAD_HAT_CENTRED == SDL_HAT_CENTERED);

int InrOnRumble(void* user, Uint16 low, Uint16 high) {
    auto* state = static_cast<CVirtualPad::SState*>(user);
    std::lock_guard lock(state->mutex);
    state->rumbles.push_back({low, high});
    // 0 tells SDL that the request succeeded.
    return 0;
}

}  // namespace

void SetVirtualPadsOnly(bool only) {
    Inr::SetVirtualPadsOnly(only);
}

CVirtualPad::CVirtualPad(const SVirtualPadDesc& desc) : m_state(std::make_unique<SState>()) {
    m_state->started = Inr::StartPads();
    if (!m_state->started) return;
    SDL_VirtualJoystickDesc sdl{};
    sdl.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    sdl.type = desc.gameController ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
    sdl.naxes = static_cast<Uint16>(desc.gameController ? SDL_CONTROLLER_AXIS_MAX : desc.axes);
    sdl.nbuttons = static_cast<Uint16>(desc.gameController ? SDL_CONTROLLER_BUTTON_MAX : desc.buttons);
    // A game controller reports its directions as buttons, so it gets no hat.
    sdl.nhats = static_cast<Uint16>(desc.gameController ? 0 : desc.hats);
    sdl.name = desc.name;
    sdl.userdata = m_state.get();
    // Without the callback the pad has no motor to answer for.
    if (desc.rumble) sdl.Rumble = InrOnRumble;
    const int index = SDL_JoystickAttachVirtualEx(&sdl);
    // The pad stays without a joystick: IsAttached answers false and the setters do nothing.
    if (index < 0) return;
    m_state->id = SDL_JoystickGetDeviceInstanceID(index);
    m_state->joystick = SDL_JoystickOpen(index);
    // The open reports the starting values; they are history before any test step.
    SDL_JoystickUpdate();
}

CVirtualPad::~CVirtualPad() {
    // Detaches while SDL's joystick interface is still held, then gives it up.
    Detach();
    if (m_state->started) Inr::StopPads();
}

bool CVirtualPad::IsAttached() const {
    return m_state->joystick && SDL_JoystickGetAttached(m_state->joystick);
}

void CVirtualPad::SetAxis(int axis, SHORT value) {
    if (!m_state->joystick) return;
    SDL_JoystickSetVirtualAxis(m_state->joystick, axis, value);
    // A virtual value is only stored until the next update; updating here makes each call a
    // reported change of its own.
    SDL_JoystickUpdate();
}

void CVirtualPad::SetButton(int button, bool down) {
    if (!m_state->joystick) return;
    SDL_JoystickSetVirtualButton(m_state->joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    SDL_JoystickUpdate();
}

void CVirtualPad::SetHat(int hat, BYTE bits) {
    if (!m_state->joystick) return;
    SDL_JoystickSetVirtualHat(m_state->joystick, hat, bits);
    SDL_JoystickUpdate();
}

void CVirtualPad::Detach() {
    // Makes a second call harmless, such as the destructor's after an explicit Detach.
    if (!m_state->joystick) return;
    // Held over the search, so that an index still means the same device when it is detached.
    SDL_LockJoysticks();
    SDL_JoystickClose(m_state->joystick);
    m_state->joystick = nullptr;
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == m_state->id) {
            SDL_JoystickDetachVirtual(index);
            break;
        }
    }
    SDL_UnlockJoysticks();
}

std::vector<CVirtualPad::SRumble> CVirtualPad::Rumbles() const {
    std::lock_guard lock(m_state->mutex);
    // A copy made under the lock; later requests do not change it.
    return m_state->rumbles;
}

}  // namespace Platform
