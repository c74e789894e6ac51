// This file answers kxRoadOpen for an .rgr file: the COSIN installation
// lookup, the refusal of kxRoadInitialize, and a new COSIN reader counted as
// a user of the COSIN road library.
#include "cosin/cosin_open.h"

#include <memory>
#include <string>

#include "cosin/cosin_installation.h"
#include "cosin/cosin_reader.h"
#include "cosin/cosin_users.h"
#include "framework/road_settings.h"

namespace KX::Road {

RoadReader* CreateCosinReader(const char*) {
    std::string folder;
    int status = 0;
    FindCosinInstallation(&folder, &status);
    if (status != kCosinFound || IsRgrRefused()) return nullptr;
    std::unique_ptr<CosinReader> reader(new CosinReader);  // count 0: deleted on failure
    AddCosinUser();
    return reader.release();
}

}  // namespace KX::Road
