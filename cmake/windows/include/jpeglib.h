// Found before libjpeg-turbo's own header in the Windows build. The framework includes <jpeglib.h>
// inside a namespace of its own and names the type boolean from there, but when Windows' rpcndr.h
// was read first, libjpeg leaves boolean to that global declaration (the same unsigned char that the
// library was built with): make it visible in the namespace as well.
#if defined(__RPCNDR_H__)
typedef ::boolean boolean;
#endif
#include_next <jpeglib.h>
