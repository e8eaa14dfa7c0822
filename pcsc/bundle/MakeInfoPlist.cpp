// Writes the driver bundle's Info.plist: one entry in the parallel arrays
// ifdVendorID / ifdProductID / ifdFriendlyName for every module on USB the
// driver serves, so that pcscd's hotplug loads the driver for them.
//
//     fpcard_pcsc_plist OUTPUT EXECUTABLE VERSION

#include "pcsc/src/UsbModels.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT EXECUTABLE VERSION\n", argv[0]);
        return 2;
    }
    const auto models = fpcard::pcsc::CardReaderModels();
    std::string vendors;
    std::string products;
    std::string names;
    for (const auto& model : models) {
        vendors += "\t\t<string>" + Hex4(model.vendorId) + "</string>\n";
        products += "\t\t<string>" + Hex4(model.productId) + "</string>\n";
        names += "\t\t<string>fpcard " + model.link + " card reader</string>\n";
    }
    const std::string executable = argv[2];
    const std::string version = argv[3];
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleDevelopmentRegion</key>\n\t<string>English</string>\n"
           "\t<key>CFBundleInfoDictionaryVersion</key>\n\t<string>6.0</string>\n"
           "\t<key>CFBundlePackageType</key>\n\t<string>BNDL</string>\n"
           "\t<key>CFBundleSignature</key>\n\t<string>?\?\?\?</string>\n"
           "\t<key>CFBundleVersion</key>\n\t<string>"
        << version
        << "</string>\n"
           "\t<key>CFBundleExecutable</key>\n\t<string>"
        << executable
        << "</string>\n"
           "\t<key>ifdCapabilities</key>\n\t<string>0x00000000</string>\n"
           "\t<key>ifdProtocolSupport</key>\n\t<string>0x00000002</string>\n"
           "\t<key>ifdVersionNumber</key>\n\t<string>0x00000001</string>\n"
           "\t<key>ifdManufacturerString</key>\n\t<string>fpcard</string>\n"
           "\t<key>ifdProductString</key>\n\t<string>fpcard card reader driver "
        << version
        << "</string>\n"
           "\t<key>ifdVendorID</key>\n\t<array>\n"
        << vendors << "\t</array>\n\t<key>ifdProductID</key>\n\t<array>\n"
        << products << "\t</array>\n\t<key>ifdFriendlyName</key>\n\t<array>\n"
        << names << "\t</array>\n</dict>\n</plist>\n";
    out.close();
    if (!out || models.empty()) {
        std::fprintf(stderr, "%s: could not write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
