/* Public interface of the plate recognition engine: create, recognise, free.
 * Plain C, usable from C and C++. One engine at a time per process, on one thread. */
#ifndef KESTRUNE_ENGINE_LPR_H
#define KESTRUNE_ENGINE_LPR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Nine consecutive 32-bit words, read once by LPR_CreateEngine. */
typedef struct LPR_Config {
    int32_t fieldMode;     /* 1: the image is a single video field (half height plates) */
    int32_t runMode;       /* 0 still image, 1 motion and tracking, 2 voting slots */
    int32_t pixelFormat;   /* 0 B,G,R; 1 R,G,B; 2 planar YUV 4:2:2 */
    int32_t maxPlates;     /* most results per call, at least 1 */
    int32_t minPlateWidth; /* 1 .. maxPlateWidth */
    int32_t maxPlateWidth; /* above 200 enables the half-size search */
    int32_t frameWidth;    /* sizes the video buffers of runMode 1 and 2 */
    int32_t frameHeight;
    char defaultProvince[4]; /* two GBK bytes and a NUL */
} LPR_Config;

/* The engine instance; opaque to callers. */
typedef struct LPR_Handle LPR_Handle;

/* One plate of a recognition, in an array supplied by the caller. */
typedef struct LPR_Result {
    char text[20]; /* NUL-terminated UTF-8; empty when a character could not be read */
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    float confidence; /* 0.0 .. 1.0 */
    int32_t plateType;
    int32_t direction; /* runMode 1 and 2: 0 down the image, 1 up, -1 unknown */
    int32_t vehicleColour1;
    int32_t vehicleColour2;
    unsigned char *frameBuffer; /* runMode 1 and 2: caller's width x height x 3 buffer */
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
} LPR_Result;

/* Returns a new engine, or a null pointer when the configuration is refused or memory is
 * short. */
LPR_Handle *LPR_CreateEngine(const LPR_Config *config);

/* Finds and reads the plates of one image (rows top-down, unpadded, in the configured
 * pixel format). region is {left, top, right, bottom} or null for the whole image.
 * results must hold at least maxPlates records. Returns the number of results written,
 * or -1 when the image or the call is refused. */
int32_t LPR_RecognizeImage(const unsigned char *pixels, int32_t width, int32_t height,
                           LPR_Result *results, const int32_t *region, LPR_Handle *handle);

/* Releases the engine; the handle must not be used afterwards. Null is ignored. */
void LPR_FreeEngine(LPR_Handle *handle);

#ifdef __cplusplus
}
#endif

#endif /* KESTRUNE_ENGINE_LPR_H */
