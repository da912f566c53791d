// A library that looks like a plug-in but exports no ImportTable: the host must refuse it.
// It links nothing of the frame, so only the Linkage record below is exported.
#include "frame/records.h"

namespace {
void GAUGE_CALL nothing() {}
}  // namespace

extern "C" {
GAUGE_EXPORT gauge::LinkageRecord Linkage = {
    gauge::kModuleKindGauge, nothing, nothing, 0, 0, gauge::kLinkVersion, {nullptr, nullptr}};
}
