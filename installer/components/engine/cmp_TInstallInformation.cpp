// The product information of the install object.
#include "installer/components/engine/cmp_TInstallInformation.h"

IMPLEMENT_CLASS(TInstallInformation)

void TInstallInformation::DescribeClass(TClassBuilder<TInstallInformation>& c) {
  // Each property reads and writes the field of the same name directly.
  c.Property("CompanyName", &TInstallInformation::CompanyName, &TInstallInformation::CompanyName);
  c.Property("ProductName", &TInstallInformation::ProductName, &TInstallInformation::ProductName);
  c.Property("Version", &TInstallInformation::Version, &TInstallInformation::Version);
}

// Copies all three fields from another TInstallInformation. Any other source goes to
// TPersistent::Assign.
void TInstallInformation::Assign(const TPersistent& source) {
  if (const auto* other = dynamic_cast<const TInstallInformation*>(&source)) {
    CompanyName = other->CompanyName;
    ProductName = other->ProductName;
    Version = other->Version;
    return;
  }
  TPersistent::Assign(source);
}
