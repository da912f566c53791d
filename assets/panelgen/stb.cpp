// The stb implementations live here and only here: link this library rather than defining them
// again in another target.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_truetype.h>
#include <stb_image_write.h>
