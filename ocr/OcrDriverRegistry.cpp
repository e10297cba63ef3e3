// The per-engine-type driver factories. A plain table, constant-initialised, so drivers may register
// from their own global constructors in any order.
#include "ocr/OcrDriver.h"

namespace {

OcrDriverRegistration s_factories[kOcrMaxType + 1];

bool isDriverType(int type) {
    return type >= 1 && type <= kOcrMaxType;
}

} // namespace

OcrDriverRegistration RegisterOcrDriver(int type, OcrDriverFactory factory, void* context) {
    if (!isDriverType(type))
        return {};
    const OcrDriverRegistration previous = s_factories[type];
    s_factories[type] = {factory, context};
    return previous;
}

OcrDriverRegistration GetOcrDriverRegistration(int type) {
    return isDriverType(type) ? s_factories[type] : OcrDriverRegistration{};
}

std::unique_ptr<OcrDriver> MakeOcrDriver(int type, const CString& folder) {
    const OcrDriverRegistration r = GetOcrDriverRegistration(type);
    return r.factory ? r.factory(folder, r.context) : nullptr;
}
