/*
 * Checks the saver's name before touching the registry, then deletes its subkey below the
 * uninstall key.
 */
#include "BaInstall.h"

#include "SaverRemoval.h"
#include "interfaces/SystemRegistry.h"

void DeleteUninstallEntry(const std::string& name) {
  if (!IsPlainSaverName(name)) return;
  TRegistry registry;
  registry.SetRootKey(RegistryRoot::LocalMachine);
  if (!registry.OpenKey(kUninstallKey, true)) return;
  registry.DeleteKey(name);
}
