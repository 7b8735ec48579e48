/*
 * Runs the device commands over the shared link. Each query loads a row of DeckCommandTable with
 * the target ID, sends it, and reads reply bytes from fixed offsets. FillDeviceRecord chains
 * presence, category, model and name into one DeviceRecord and derives its flags from the stored
 * bytes. PowerOnOff and Query act on the ID held in id_, so callers set it first.
 */
#include "device/Vexilsys.h"

#include <cstring>

VexilSys* g_VexilSys = nullptr;

bool VexilSys::Ping(int id) {
    link_.SetCommand(id, DeckCommandTable[drPing]);
    return link_.TransactRetry(QueryTries);
}

bool VexilSys::IsPresent(int id) {
    link_.SetCommand(id, DeckCommandTable[drPing]);
    // The first ping gets a single try and no retry; any failure counts as absent.
    if (link_.Transact() != rcOk)
        return false;
    // Bit 0 of reply byte 4 set ends the check as present.
    if (link_.ReplyByte(4) & 1)
        return true;
    link_.SetCommand(id, DeckCommandTable[drPowerSense]);
    if (!link_.TransactRetry(QueryTries))
        return false;
    if (link_.ReplyByte(4) & 1)
        return true;
    // PowerOnOff addresses id_, not a parameter, so the ID must be set here.
    SetID(id);
    return PowerOnOff(true, true);
}

bool VexilSys::PowerOnOff(bool on, bool wait) {
    // Keep the polling thread off the link; a claim held by another command
    // sequence is waited for, never taken over.
    if (!ClaimLink(ClaimWaitMs))
        return false;
    // Starts false so every failed step falls through to ReleaseLink and reports failure.
    bool ok = false;
    link_.SetCommand(id_, DeckCommandTable[on ? drPowerOn : drPowerOff]);
    if (link_.TransactRetry(QueryTries)) {
        if (!wait) {
            ok = true;
        } else {
            link_.SetCommand(id_, DeckCommandTable[drPowerSense]);
            // Polls up to PowerSenses times until bit 0 of byte 4 matches the requested state. A
            // sense that fails all its tries ends the wait as a failure.
            for (int sense = 0; sense < PowerSenses; ++sense) {
                if (!link_.TransactRetry(QueryTries))
                    break;
                if (((link_.ReplyByte(4) & 1) != 0) == on) {
                    ok = true;
                    break;
                }
            }
        }
    }
    ReleaseLink();
    return ok;
}

// Sets id_ as a side effect, and copies reply bytes 4..9, so out must hold six bytes.
bool VexilSys::Query(int id, int row, uint8_t* out) {
    SetID(id);
    link_.SetCommand(id_, DeckCommandTable[row]);
    if (!link_.TransactRetry(QueryTries))
        return false;
    std::memcpy(out, link_.Reply() + 4, 6);
    return true;
}

bool VexilSys::QueryCategory(DeviceRecord& record) {
    return Query(record.ID, drCategory, record.category);
}

bool VexilSys::QueryModel(DeviceRecord& record) {
    return Query(record.ID, drModel, record.model);
}

bool VexilSys::CopyName(const uint8_t* data, char* out) {
    for (int i = 0; i < 6; ++i) {
        if (data[i] == 0x7F) {
            out[i] = 0;
            return false;
        }
        out[i] = static_cast<char>(data[i]);
    }
    return true;
}

bool VexilSys::QueryName(DeviceRecord& record) {
    uint8_t data[6];
    if (!Query(record.ID, drName1, data))
        return false;
    // A 0x7F in the first half means the name is already complete and terminated.
    if (!CopyName(data, record.name))
        return true;
    if (!Query(record.ID, drName2, data))
        return false;
    if (!CopyName(data, record.name + 6))
        return true;
    // Both halves were full. For example, 0x7F at byte 2 of the second reply writes the terminator
    // at name[8] instead.
    record.name[12] = 0;
    return true;
}

bool VexilSys::FillDeviceRecord(DeviceRecord& record) {
    SetID(record.ID);
    // IsPresent may switch the device on. Flags are set only once both category and model have
    // been read.
    if (!IsPresent(record.ID) || !QueryCategory(record) || !QueryModel(record))
        return false;
    record.flags = FlagsOf(record);
    // The name result is ignored, so a record can succeed without a name.
    QueryName(record);
    return true;
}

bool VexilSys::SetDeviceID(int currentId, int newId) {
    link_.SetCommand(currentId, DeckCommandTable[drSetID]);
    // Frame byte 5 carries the new ID in place of the table's value.
    link_.SetFrameByte(5, static_cast<uint8_t>(newId));
    return link_.TransactRetry(QueryTries);
}

static bool AnySubCategory(const DeviceRecord& r, uint8_t value) {
    // Only bytes 1..5 are checked; byte 0 is the main category.
    for (int i = 1; i < 6; ++i)
        if (r.category[i] == value)
            return true;
    return false;
}

bool VexilSys::IsDeckCategory(const DeviceRecord& r) {
    return r.category[0] == CategoryVCR || r.category[0] == CategoryMovie ||
           r.category[0] == CategoryVCP;
}

bool VexilSys::IsCaptureCapable(const DeviceRecord& r) {
    return r.category[0] == CategoryCapture || AnySubCategory(r, 22);
}

bool VexilSys::HasSubCategory14(const DeviceRecord& r) {
    return AnySubCategory(r, 14);
}

static bool ModelStarts(const DeviceRecord& r, int count, const uint8_t* start) {
    return std::memcmp(r.model, start, count) == 0;
}

bool VexilSys::IsModelTypeA(const DeviceRecord& r) {
    static const uint8_t start[] = {0x00, 0x01, 0x00, 0x01};
    return ModelStarts(r, 4, start) && r.model[4] >= 90 && r.model[4] <= 94;
}

bool VexilSys::IsModelTypeB(const DeviceRecord& r) {
    static const uint8_t start[] = {0x00, 0x01, 0x00, 0x02};
    return ModelStarts(r, 4, start) && r.model[4] >= 40 && r.model[4] <= 44;
}

bool VexilSys::IsModelUpTo394(const DeviceRecord& r) {
    static const uint8_t start[] = {0x00, 0x01, 0x00};
    // Model bytes 00 01 00 03 94 give 394 and pass; 03 95 gives 395 and fails.
    return ModelStarts(r, 3, start) && r.model[3] * 100 + r.model[4] <= 394;
}

uint8_t VexilSys::FlagsOf(const DeviceRecord& r) {
    uint8_t flags = 0;
    // The flags are distinct bits, so adding them is the same as OR-ing them. Category 60 with
    // sub-category 14 gives 2 + 4 = 6.
    if (IsDeckCategory(r))
        flags += dfDeck;
    if (HasSubCategory14(r))
        flags += dfSubCategory14;
    if (IsCaptureCapable(r))
        flags += dfCaptureCapable;
    return flags;
}
