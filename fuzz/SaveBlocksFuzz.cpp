// The blocks and chunks that save files are made of, each read alone from the input after its
// first byte, which chooses the reader: the save chunk header, the "KyAI" key assignment, the
// "AKSt" analog chunks, the "SWTC" read flags, the "SVAR" scenario variables, the signature and
// the data chunk header of the file layer.
#include <cstdint>

#include "Common/SaveRecord/SaveDataChunk.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/SystemOption/AnalogKeySetting.h"
#include "Common/SystemOption/KeyAssign.h"
#include "Lib/user/BitSwitchDynamic.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    FuzzSupport::CInputReader input(data, size);
    const BYTE reader = input.Byte();
    const std::u16string path = FuzzSupport::WriteInput("block.bin", input.Rest());
    CRWFile file;
    if (FAILED(file.Open(path.c_str(), true, false, false))) return 0;
    const HANDLE handle = file.GetHandle();
    switch (reader % 7) {
        case 0: {
            DWORD tag = 0, version = 0, payload = 0;
            ReadSaveDataChunkHeader(&file, &tag, &version, &payload);
            break;
        }
        case 1: {
            CKeyAssignInfo keys;
            keys.Load(handle);
            for (const SKeyAssignEntry* e = keys.FindFirst(0); e; e = keys.FindNext()) {
            }
            break;
        }
        case 2: {
            CAnalogKeySettingPack analog;
            analog.ReadFromHandle(handle);
            break;
        }
        case 3: {
            CBitSwitchDynamic flags;
            flags.Load(handle);
            break;
        }
        case 4: {
            CScenarioVariableNameList names;
            names.Add(u"rv", 0);
            names.Add(u"nBootMovie", 3);
            names.Add(u"名前", 499);
            CScenarioVariable variables;
            variables.Init(500, &names);
            DWORD read = 0;
            variables.Read(handle, &read);
            break;
        }
        case 5: {
            WORD crc = 0;
            ReadSaveSignature(handle, &crc);
            break;
        }
        default: {
            DWORD length = 0;
            ReadChunkHeader(handle, &length);
            break;
        }
    }
    return 0;
}
