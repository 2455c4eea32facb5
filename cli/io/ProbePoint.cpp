#include "io/ProbePoint.h"

#include <utility>

namespace {

ProbeHandler& Handler() {
    static ProbeHandler handler;  // made on first use: set from another unit's start-up
    return handler;
}

}  // namespace

void SetProbeHandler(ProbeHandler handler) { Handler() = std::move(handler); }

void ProbePoint(const char* point) {
    if (const ProbeHandler& handler = Handler()) handler(point);
}
