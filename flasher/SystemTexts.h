#pragma once
// The flasher's words that differ between Linux and Windows: how a port is
// named, where adapters are found, where a device that answers at once is
// met. Each system's twin holds its own, so no text a person reads speaks
// of the other system.
struct FLASH_SYSTEM_TEXTS {
    const char* pszPortHelp;         // --port
    const char* pszPortType;         // the value --port takes, in the help
    const char* pszPortExample;      // a port as advice names one
    const char* pszAllAdaptersHelp;  // --all-adapters
    const char* pszUnpacedHelp;      // --unpaced
    const char* pszAnswersAtOnce;    // such a device, as the advice names it
};

const FLASH_SYSTEM_TEXTS& FlashSystemTexts();
