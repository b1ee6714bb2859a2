// One-time migration of the favourites of the older product (UserAdd.xml
// and the MyCollect folder under dataFolder\Ovalix\Magnotile) into the
// favourites. The marker "UserAdd" in section "OldGallery" of version.ini
// says whether it already ran ("1") or not ("0" or absent).
#pragma once

#include <string>

namespace gallery {

void MigrateLegacyFavourites(const std::u16string& dataFolder, const std::u16string& libraryRoot);

}  // namespace gallery
