// Device queries on the control link: presence, power, category, model and
// name, the change of a device's ID, and the record of each device found with
// the tests that tell a deck from a capture device.
#pragma once

#include "device/Vexilio.h"

#include <cstdint>

struct DeviceRecord {
    uint8_t ID = 0;
    // 1 deck category, 2 sub-category 14, 4 capture-capable.
    uint8_t flags = 0;
    // Reply bytes 4..9 of the category query; byte 0 is the category.
    uint8_t category[6] = {};
    // Reply bytes 4..9 of the model query.
    uint8_t model[6] = {};
    // Up to 12 characters from the two name queries, zero-terminated.
    char name[13] = {};
    // 1 when the ID answered during the last scan.
    uint8_t present = 0;
};

enum DeviceFlags : uint8_t { dfDeck = 1, dfSubCategory14 = 2, dfCaptureCapable = 4 };

// Categories the program tells apart.
constexpr uint8_t CategoryVCR = 1;
constexpr uint8_t CategoryVDP = 3;
constexpr uint8_t CategoryMovie = 7;
constexpr uint8_t CategoryVCP = 9;
constexpr uint8_t CategoryPrinter = 34;
constexpr uint8_t CategoryCapture = 60;

class VexilSys {
public:
    // Retries of the queries, and power senses after a power-on with wait.
    static constexpr int QueryTries = 5;
    static constexpr int PowerSenses = 52;
    // How long PowerOnOff waits for another command sequence to free the link.
    static constexpr DWORD ClaimWaitMs = 3000;

    explicit VexilSys(CVexilIO& link) : link_(link) {}

    bool SetID(int id) {
        id_ = id;
        return true;
    }
    int ID() const { return id_; }

    // Presence query with up to five tries; true when accepted.
    bool Ping(int id);
    // Answers the ping, or the power sense; else switches the device on.
    bool IsPresent(int id);
    bool PowerOnOff(bool on, bool wait);
    bool FillDeviceRecord(DeviceRecord& record);
    bool QueryCategory(DeviceRecord& record);
    bool QueryModel(DeviceRecord& record);
    bool QueryName(DeviceRecord& record);
    bool SetDeviceID(int currentId, int newId);

    static bool IsDeckCategory(const DeviceRecord& record);
    static bool IsCaptureCapable(const DeviceRecord& record);
    static bool HasSubCategory14(const DeviceRecord& record);
    static bool IsModelTypeA(const DeviceRecord& record);
    static bool IsModelTypeB(const DeviceRecord& record);
    static bool IsModelUpTo394(const DeviceRecord& record);
    // The flags the predicates give for a record.
    static uint8_t FlagsOf(const DeviceRecord& record);

private:
    bool Query(int id, int row, uint8_t* out);
    // Copies up to six name characters; false when 0x7F ended the name.
    static bool CopyName(const uint8_t* data, char* out);

    CVexilIO& link_;
    int id_ = 0;
};

// The program's one device-query object; made by the transport window.
extern VexilSys* g_VexilSys;
