/*
 * Gives each render layer a fixed number and derives its bit mask from that number, so the two
 * cannot drift apart. Code that places an object uses the number, while code that filters layers
 * uses masks, which combine with bitwise OR. Everything is a compile-time constant and no instance
 * is needed.
 */
#pragma once
// Render-layer numbers and their masks (1 << layer), as the scene objects,
// cameras and hit tests use them. They match the layers the content is
// built with.
#include <cstdint>

class LayerManager {
public:
    // Has no mask constant of its own; its bit would be 1 << 0 = 1.
    static constexpr int32_t Default = 0;
    // The numbering has gaps: 1 to 3, 6 and 7 have no name here.
    static constexpr int32_t Water = 4;
    static constexpr int32_t UI = 5;
    static constexpr int32_t BattleCannon = 8;
    static constexpr int32_t BattleShip = 9;
    static constexpr int32_t AttackOpt = 10;
    static constexpr int32_t PlaneStand = 11;
    static constexpr int32_t ShadowReceiver = 12;
    static constexpr int32_t FactoryPlaneShow = 13;
    static constexpr int32_t BattlePlane = 14;
    static constexpr int32_t Environment = 15;
    static constexpr int32_t Bullet = 16;
    static constexpr int32_t WorldMapUnit = 17;
    static constexpr int32_t Selected = 18;
    static constexpr int32_t UIOut = 19;
    static constexpr int32_t UIScene = 20;
    static constexpr int32_t SkillShip = 21;

    // Renumbering a layer changes its mask and the combined masks with it. Water is 4, so this is
    // 16.
    static constexpr int32_t WaterMask = 1 << Water;
    static constexpr int32_t UIMask = 1 << UI;
    static constexpr int32_t BattleCannonMask = 1 << BattleCannon;
    static constexpr int32_t BattleShipMask = 1 << BattleShip;
    static constexpr int32_t AttackOptMask = 1 << AttackOpt;
    static constexpr int32_t PlaneStandMask = 1 << PlaneStand;
    static constexpr int32_t ShadowReceiverMask = 1 << ShadowReceiver;
    static constexpr int32_t FactoryPlaneShowMask = 1 << FactoryPlaneShow;
    static constexpr int32_t BattlePlaneMask = 1 << BattlePlane;
    static constexpr int32_t EnvironmentMask = 1 << Environment;
    static constexpr int32_t BulletMask = 1 << Bullet;
    static constexpr int32_t WorldMapUnitMask = 1 << WorldMapUnit;
    static constexpr int32_t SelectedMask = 1 << Selected;
    static constexpr int32_t UIOutMask = 1 << UIOut;
    static constexpr int32_t UISceneMask = 1 << UIScene;
    static constexpr int32_t SkillShipMask = 1 << SkillShip;

    // Bits 8 and 9: 256 | 512 = 768.
    static constexpr int32_t AllAttackTargetMask = BattleCannonMask | BattleShipMask;
    // The same two bits plus bit 11: 2048 | 768 = 2816.
    static constexpr int32_t ShipAllMask = PlaneStandMask | BattleCannonMask | BattleShipMask;
};
