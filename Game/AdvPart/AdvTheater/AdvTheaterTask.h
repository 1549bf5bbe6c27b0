// The theater's task: a child of the adventure task that runs beside the scenario, updating and
// drawing the theater player every frame. Its work owns the player. A failing update or draw is a
// fatal error of the program. While the theater runs, the actors' animations and pictures come
// from "atsg.arc" (folder "atcp"); when it ends, its own actors, objects and textures go, and the
// archive the animations came from before is restored.
#pragma once

#include <string>

#include "Common/TaskSystem/TaskUtility.h"
#include "Game/AdvPart/AdvTheater/AdvTheater.h"

namespace AdvPart {

constexpr DWORD THEATER_MOVE_PRIORITY = 0;
constexpr DWORD THEATER_DRAW_PRIORITY = 0x04000000;

class CTWork_AdvTheater : public ITaskWork {
public:
    CTWork_AdvTheater() = default;
    // The player goes, then the animation archive comes back to the one before the theater.
    ~CTWork_AdvTheater() override;
    CTWork_AdvTheater(const CTWork_AdvTheater&) = delete;
    CTWork_AdvTheater& operator=(const CTWork_AdvTheater&) = delete;

    // The shared animation pools made, the theater's archive selected, the player made and reset.
    HRESULT Setup(CTaskInfo* task);

    CTaskInfo* task = nullptr;
    IAdvTheater* player = nullptr;

private:
    std::u16string m_PreviousArchive;
    std::u16string m_PreviousFolder;
    bool m_ArchiveTaken = false;
};

// Creates the task in the slot under the parent and sets its work up; a failed set-up ends the
// task and is answered.
HRESULT CreateTheaterTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority);
// The player of a theater task; null (logged) for no task, no work (0x80040203) or a work of
// another class (0x80040204).
IAdvTheater* GetTheaterPlayer(CTaskInfo* task);

}  // namespace AdvPart
