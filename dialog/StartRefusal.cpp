/*
 * Maps each start refusal to its operator text; START_ACCEPTED, and any value outside the listed
 * cases, gives null.
 */
#include "dialog/StartRefusal.h"

#include "dialog/AppTexts.h"

const char* StartRefusalText(START_REFUSAL refusal)
{
    switch (refusal) {
    case START_REFUSED_REMOTE_FILE: return TEXT_SELECT_REMOTE_FILE;
    case START_REFUSED_HOST_FILE: return TEXT_SELECT_HOST_FILE;
    case START_REFUSED_CHOOSE_ITEMS: return TEXT_CHOOSE_ITEMS;
    case START_REFUSED_NOT_CONNECTED: return TEXT_CONNECT_HOST_FIRST;
    case START_REFUSED_BUSY: return TEXT_UPGRADE_BUSY;
    case START_ACCEPTED: break;
    }
    return nullptr;
}
