#pragma once
// The uniform lifecycle every manager offers: initialise once, terminate,
// and tell how its scene object is kept.
namespace VeltoEngine {

class IManagerBase {
public:
    virtual ~IManagerBase() = default;
    virtual void Init() = 0;
    virtual void OnInit() = 0;
    virtual void OnTerminate() = 0;
    // Hide flags for the manager's scene object (1: hidden from scene listings).
    virtual int GetHideFlag() = 0;
    // True: the manager's scene object survives the loading of a new scene.
    virtual bool DestoryOnLoad() = 0;
};

}  // namespace VeltoEngine
