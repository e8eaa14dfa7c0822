// fpcard._testing: helpers for the package's own tests. They sit in the
// extension itself because they must share its copy of the library (the
// process-wide driver is one per copy).
//
// - layer_capture(size, normalize): an image taken through the C++ layer
//   directly, as (bytes, width, height), to compare the arrays against.
// - GilWatch: a driver stacked on the one in use that counts the platform
//   calls made while the calling thread holds the GIL. Every platform call
//   is a place where the library may block, so a binding that lets the GIL
//   go around each blocking call makes none of them with the GIL held.
//   Open it inside the Emulator's with block and close it first.
//   pause_holding_gil(ms) makes one platform call with the GIL held, to
//   show that the watch sees such a call.

#include "Calls.h"
#include "Convert.h"
#include "Errors.h"
#include "Handles.h"

#include <fpcard/Module.h>
#include <fpcard/backend/Driver.h>

#include <atomic>
#include <memory>

namespace py = pybind11;

namespace fpcard::python {
namespace {

namespace pf = fpcard::platform;

class GilWatch final : public pf::Driver {
public:
    // False (and nothing installed) when no backend is installed below.
    bool Install() {
        below_ = pf::InstallDriver(this);
        if (!below_) pf::InstallDriver(nullptr);
        return below_ != nullptr;
    }
    void Uninstall() { pf::InstallDriver(below_); }
    int CallsWithGil() const { return withGil_; }
    int Calls() const { return calls_; }

    pf::Handle Open(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                    std::uint32_t flags) override {
        return Below().Open(path, access, share, disposition, flags);
    }
    bool Control(pf::Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                 std::uint32_t outSize, std::uint32_t* returned) override {
        return Below().Control(h, code, in, inSize, out, outSize, returned);
    }
    bool Read(pf::Handle h, void* buffer, std::uint32_t size, std::uint32_t* transferred,
              pf::AsyncRecord* async) override {
        return Below().Read(h, buffer, size, transferred, async);
    }
    bool Write(pf::Handle h, const void* buffer, std::uint32_t size, std::uint32_t* transferred,
               pf::AsyncRecord* async) override {
        return Below().Write(h, buffer, size, transferred, async);
    }
    pf::Handle NewEvent(bool manualReset, bool initiallySignalled) override {
        return Below().NewEvent(manualReset, initiallySignalled);
    }
    std::uint32_t Wait(pf::Handle h, std::uint32_t milliseconds) override { return Below().Wait(h, milliseconds); }
    bool Cancel(pf::Handle h) override { return Below().Cancel(h); }
    bool Close(pf::Handle h) override { return Below().Close(h); }
    std::uint32_t LastError() override { return Below().LastError(); }
    void Pause(std::uint32_t milliseconds) override { Below().Pause(milliseconds); }
    pf::Handle DeviceListOpen(std::uint32_t flags) override { return Below().DeviceListOpen(flags); }
    bool DeviceListEnum(pf::Handle list, std::uint32_t index, pf::DeviceInfoRecord* record) override {
        return Below().DeviceListEnum(list, index, record);
    }
    bool DeviceListProperty(pf::Handle list, pf::DeviceInfoRecord* record, std::uint32_t property,
                            std::uint8_t* buffer, std::uint32_t bufferSize, std::uint32_t* requiredSize) override {
        return Below().DeviceListProperty(list, record, property, buffer, bufferSize, requiredSize);
    }
    bool DeviceListClose(pf::Handle list) override { return Below().DeviceListClose(list); }
    void* Alloc(std::size_t size, bool zeroFill) override { return Below().Alloc(size, zeroFill); }
    void Free(void* block) override { Below().Free(block); }

private:
    pf::Driver& Below() {
        ++calls_;
        if (PyGILState_Check()) ++withGil_;
        return *below_;
    }

    pf::Driver* below_ = nullptr;
    std::atomic<int> calls_{0};
    std::atomic<int> withGil_{0};
};

}  // namespace

void BindTesting(py::module_& parent) {
    py::module_ m = parent.def_submodule("_testing", "Helpers for the package's own tests.");

    m.def(
        "layer_capture",
        [](const std::string& size, bool normalize) {
            const ImageSize imageSize = ParseImageSize(size);
            CaptureOptions options;
            options.normalize = normalize;
            Image image = Take(Blocking([&]() -> Result<Image> {
                Result<Module> module = Module::Open();
                if (!module) return module.error();
                return module->Capture(imageSize, options);
            }));
            return py::make_tuple(AsBytes(image.pixels), image.width, image.height);
        },
        py::arg("size") = "full", py::arg("normalize") = false);

    m.def("pause_holding_gil", [](unsigned ms) { pf::ActiveDriver().Pause(ms); }, py::arg("milliseconds"));

    py::class_<GilWatch>(m, "GilWatch")
        .def(py::init<>())
        .def("__enter__",
             [](GilWatch& self) -> GilWatch& {
                 if (!Blocking([&] { return self.Install(); }))
                     throw py::value_error("GilWatch goes on top of an installed emulator");
                 return self;
             },
             py::return_value_policy::reference)
        .def("__exit__", [](GilWatch& self, py::args) { Blocking([&] { self.Uninstall(); }); })
        .def_property_readonly("calls", &GilWatch::Calls)
        .def_property_readonly("calls_with_gil", &GilWatch::CallsWithGil);
}

}  // namespace fpcard::python
