// The product information of the install object.
#pragma once

#include <string>

#include "framework/Component.h"

class TInstallInformation : public TPersistent {
  DECLARE_CLASS(TInstallInformation, TPersistent)
  static void DescribeClass(TClassBuilder<TInstallInformation>& c);

  void Assign(const TPersistent& source) override;

  std::string CompanyName = "My Company";
  // Names the product's uninstall record.
  std::string ProductName = "My product";
  std::string Version = "1.0";
};
