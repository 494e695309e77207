/*
 * Prefixes the platform's reason with the path; empty when the check found the port usable.
 */
#include "serial/PortAccess.h"

std::string DescribePortAccess(const std::string& path, const PORT_ACCESS_CHECK& check)
{
    if (check.access == PORT_ACCESS_OK) return std::string();
    return "cannot open " + path + ": " + PortAccessReason(check);
}
