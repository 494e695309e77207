# cmake -DIN=FILE -DOUT=FILE -P CrlfText.cmake: copies a text with Windows
# line ends, which Notepad before Windows 10 1809 needs.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
