#include "usbfs/UsbfsBus.h"

#include <fpcard/emulator/ModuleModel.h>

#include <umockdev.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace fpcard::usbfs {
namespace {

constexpr char kController[] = "/devices/pci0000:00/0000:00:14.0/usb1";
constexpr uid_t kNobody = 65534;

std::string Hex4(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", v & 0xFFFF);
    return text;
}

}  // namespace

UsbfsBus::UsbfsBus() : testbed_(umockdev_testbed_new()) {
    if (!umockdev_in_mock_environment())
        throw std::runtime_error("the usbfs tests need umockdev's preload library first (LD_PRELOAD)");
    // The root hub, so that the ports behind it resolve.
    DeviceLayout hub;
    hub.vendor = 0x1d6b;
    hub.product = 0x0002;
    hub.deviceClass = 0x09;
    hub.interfaces = {InterfaceLayout{0, 0x09, {}}};
    std::vector<std::uint8_t> descriptors = DeviceDescriptor(hub);
    const std::vector<std::uint8_t> configuration = ConfigurationDescriptor(hub);
    descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());
    const std::string record = std::string("P: ") + kController +
                               "\nN: bus/usb/001/001\nE: DEVNAME=/dev/bus/usb/001/001\nE: DEVTYPE=usb_device\n"
                               "E: SUBSYSTEM=usb\nE: BUSNUM=001\nE: DEVNUM=001\nA: busnum=1\nA: devnum=1\n"
                               "A: speed=480\nA: bConfigurationValue=1\nA: idVendor=1d6b\nA: idProduct=0002\n"
                               "H: descriptors=" + Hex(descriptors) + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
        std::string message = error != nullptr ? error->message : "?";
        if (error != nullptr) g_error_free(error);
        throw std::runtime_error("testbed: " + message);
    }
}

UsbfsBus::~UsbfsBus() {
    for (Plugged& p : devices_)
        if (p.attached) umockdev_testbed_detach_ioctl(testbed_, p.node.c_str(), nullptr);
    g_object_unref(testbed_);
    devices_.clear();
}

UsbfsDevice& UsbfsBus::AddModule(const emulator::ModuleConfig& config, const PlugOptions& options) {
    auto module = std::make_unique<emulator::ModuleModel>(config);
    const auto d = module->DeviceDescriptor();
    DeviceLayout layout;
    layout.vendor = options.vendor.value_or(static_cast<std::uint16_t>(d[8] | (d[9] << 8)));
    layout.product = options.product.value_or(static_cast<std::uint16_t>(d[10] | (d[11] << 8)));
    layout.release = options.release.value_or(static_cast<std::uint16_t>(d[12] | (d[13] << 8)));
    layout.configuration = options.configuration;
    InterfaceLayout own;
    own.endpoints = {module->InEndpoint(), emulator::kOutEndpoint};
    if (options.composite) {
        layout.deviceClass = 0;
        InterfaceLayout other;
        other.number = 0;
        other.interfaceClass = 0x03;
        own.number = 1;
        layout.interfaces = {other, own};
    } else {
        layout.interfaces = {own};
    }
    return Plug(std::move(module), std::move(layout), options.ports);
}

UsbfsDevice& UsbfsBus::AddForeignDevice(std::uint16_t vendor, std::uint16_t product) {
    DeviceLayout layout;
    layout.vendor = vendor;
    layout.product = product;
    layout.deviceClass = 0;
    InterfaceLayout storage;
    storage.interfaceClass = 0x08;
    storage.endpoints = {0x81, 0x02};
    layout.interfaces = {storage};
    return Plug(nullptr, std::move(layout), "");
}

UsbfsDevice& UsbfsBus::Plug(std::unique_ptr<emulator::ModuleModel> module, DeviceLayout layout,
                           const std::string& requestedPorts) {
    const std::string ports = requestedPorts.empty() ? std::to_string(nextPort_++) : requestedPorts;
    const int devnum = static_cast<int>(devices_.size()) + 2;
    char nodeName[32];
    std::snprintf(nodeName, sizeof nodeName, "bus/usb/001/%03d", devnum);
    const std::string node = std::string("/dev/") + nodeName;
    std::vector<std::uint8_t> descriptors = DeviceDescriptor(layout);
    const std::vector<std::uint8_t> configuration = ConfigurationDescriptor(layout);
    descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());
    const std::string sysName = "1-" + ports;
    std::string record = std::string("P: ") + kController + "/" + sysName + "\nN: " + nodeName +
                         "\nE: DEVNAME=" + node + "\nE: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\nE: BUSNUM=001\n" +
                         "E: DEVNUM=" + std::string(nodeName + 12) + "\nA: busnum=1\nA: devnum=" +
                         std::to_string(devnum) + "\nA: speed=480\nA: bConfigurationValue=" +
                         (layout.configuration != 0 ? std::to_string(layout.configuration) : std::string()) +
                         "\nA: idVendor=" + Hex4(layout.vendor) + "\nA: idProduct=" + Hex4(layout.product) +
                         "\nA: bcdDevice=" + Hex4(layout.release) + "\nA: devpath=" + ports +
                         "\nH: descriptors=" + Hex(descriptors) + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
        std::string message = error != nullptr ? error->message : "?";
        if (error != nullptr) g_error_free(error);
        throw std::runtime_error("testbed: " + message);
    }
    Plugged plugged;
    plugged.device = std::make_unique<UsbfsDevice>(std::move(module), std::move(layout));
    plugged.sysPath = std::string("/sys") + kController + "/" + sysName;
    plugged.node = node;
    plugged.ports = ports;
    UMockdevTestbed* testbed = testbed_;
    const std::string sysPath = plugged.sysPath;
    plugged.device->OnConfigured([testbed, sysPath](std::uint8_t value) {
        umockdev_testbed_set_attribute(testbed, sysPath.c_str(), "bConfigurationValue",
                                       value != 0 ? std::to_string(value).c_str() : "");
    });
    if (!umockdev_testbed_attach_ioctl(testbed_, node.c_str(), plugged.device->Handler(), &error)) {
        std::string message = error != nullptr ? error->message : "?";
        if (error != nullptr) g_error_free(error);
        throw std::runtime_error("testbed: " + message);
    }
    plugged.attached = true;
    devices_.push_back(std::move(plugged));
    return *devices_.back().device;
}

void UsbfsBus::Unplug(std::size_t index) {
    Plugged& p = devices_.at(index);
    p.device->Unplug();
    umockdev_testbed_uevent(testbed_, p.sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, p.sysPath.c_str());
    // The node goes with the device: opening it fails as for a device gone.
    unlink((RootDir() + p.node).c_str());
}

std::string UsbfsBus::RootDir() const {
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    std::string dir = root;
    g_free(root);
    return dir;
}

void UsbfsBus::RestrictNode(std::size_t index) {
    const std::string rootDir = RootDir();
    // Everything readable on the way, the node itself for root only.
    for (std::string dir : {rootDir, rootDir + "/dev", rootDir + "/dev/bus", rootDir + "/dev/bus/usb",
                            rootDir + "/dev/bus/usb/001", rootDir + "/ioctl"})
        chmod(dir.c_str(), 0755);
    // An emulated node answers whoever connects; the plain file is what
    // the permission applies to.
    Plugged& p = devices_.at(index);
    if (p.attached) umockdev_testbed_detach_ioctl(testbed_, p.node.c_str(), nullptr);
    p.attached = false;
    chmod((rootDir + p.node).c_str(), 0600);
    // umockdev's preload asks its default ioctl socket about every node it
    // opens; that must let anyone connect.
    chmod((rootDir + "/ioctl/_default").c_str(), 0777);
}

AsOtherUser::AsOtherUser() { active_ = geteuid() == 0 && seteuid(kNobody) == 0; }

AsOtherUser::~AsOtherUser() {
    if (active_ && seteuid(0) != 0) std::abort();
}

}  // namespace fpcard::usbfs
