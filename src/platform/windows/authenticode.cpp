// Authenticode through the system's trust provider: WinVerifyTrust with the generic verify
// action, no user interface and no revocation checks, then the first signer's first certificate.
#include "platform/authenticode.hpp"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
// clang-format on

#include "platform/windows/text.hpp"

namespace velmo::platform {

SignerCheck check_authenticode(const std::filesystem::path& path) {
  const std::wstring file = path.wstring();
  WINTRUST_FILE_INFO info{};
  info.cbStruct = sizeof info;
  info.pcwszFilePath = file.c_str();

  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &info;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  auto* window = static_cast<HWND>(INVALID_HANDLE_VALUE);
  LONG result = WinVerifyTrust(window, &action, &data);

  SignerCheck out;
  if (result != 0) {
    out = {.outcome = SignerCheck::Outcome::not_trusted, .code = static_cast<std::uint32_t>(result)};
  } else if (CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData); !provider) {
    out = {.outcome = SignerCheck::Outcome::no_provider_data, .code = 0};
  } else if (CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0); !signer) {
    out = {.outcome = SignerCheck::Outcome::no_signer, .code = 0};
  } else if (CRYPT_PROVIDER_CERT* cert = WTHelperGetProvCertFromChain(signer, 0); !cert || !cert->pCert) {
    out = {.outcome = SignerCheck::Outcome::no_certificate, .code = 0};
  } else {
    DWORD length = CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    if (length <= 1) {
      out = {.outcome = SignerCheck::Outcome::no_name, .code = 0};
    } else {
      std::wstring name(length, L'\0');
      CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), length);
      name.resize(length - 1);
      out = {.outcome = SignerCheck::Outcome::signed_by, .code = 0, .signer = win::narrow(name)};
    }
  }

  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(window, &action, &data);
  return out;
}

}  // namespace velmo::platform
