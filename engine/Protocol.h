#pragma once
// Bytes of the device's serial protocol and the values of the upgrade state.
#include "platform/Types.h"

// Upgrade states (m_nState). No other value is ever stored.
constexpr BYTE STATE_FIND_PORT = 0;     // no usable link; the supervisor searches
constexpr BYTE STATE_PROBE = 1;         // port open; the supervisor probes every cycle
constexpr BYTE STATE_IDENTIFY = 3;      // identification sent, 8-byte reply awaited
constexpr BYTE STATE_READ_CHECK = 4;    // read request sent, 1536-byte reply awaited
constexpr BYTE STATE_WRITE = 5;         // a block frame is in flight, 1-byte answer awaited
constexpr BYTE STATE_JOB_DONE = 0xA0;   // a job has just ended successfully
constexpr BYTE STATE_EXIT = 0xB1;       // the front end is closing

constexpr BYTE CMD_PROBE = 0x78;
constexpr BYTE REPLY_READY = 0x61;
constexpr BYTE CMD_IDENTIFY = 0x09;
constexpr BYTE CMD_FINISH[2] = {0x08, 0x55};
constexpr WORD DEVICE_ID = 0x0407;      // sent low byte first
constexpr BYTE CMD_READ = 0x02;
constexpr BYTE CMD_WRITE_HOST = 0x03;
constexpr BYTE REPLY_ACK = 0x01;
constexpr BYTE REPLY_NAK = 0x00;
constexpr BYTE CMD_WRITE_REMOTE = 0x07;

// Line settings of the device.
constexpr int LINK_BAUD = 56000;
constexpr char LINK_PARITY = 'N';
constexpr int LINK_DATA_BITS = 8;
constexpr int LINK_STOP_BITS = 1;

// Reply and frame sizes.
constexpr int IDENTIFY_REPLY_LEN = 8;
constexpr int READ_REPLY_LEN = 1536;
constexpr int HOST_FRAME_LEN = 1542;          // 1540 without the checksum (short frames)
constexpr int REMOTE_FRAME_LEN = 1030;        // 1028 without the checksum
