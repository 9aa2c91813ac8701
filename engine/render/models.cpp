// The showroom cars, people and animals, built from hulls and boxes.
#include <engine/render/mesh.h>

#include <cmath>
#include <vector>

namespace engine::render {

namespace {

const Color kTyre = Color::hex(0x222326);
const Color kRim = Color::hex(0xd5d9de);
const Color kBumper = Color::hex(0x2b2d30);
const Color kGrille = Color::hex(0x141517);
const Color kHeadlight = Color::hex(0xfff3c4);
const Color kTaillight = Color::hex(0xe8262b);
const Color kChrome = Color::hex(0xc9d1d8);
const Color kIndicator = Color::hex(0xffa41b);
// White leaves the material's colour unchanged when the two are multiplied, so paint and glass
// built with it take their look from the material alone. In the trim mesh it stays plain white
// under a white material, as the muscle car's stripes need.
const Color kWhite = Color::white();

// `size` is the full extent, so a box rests on the ground when its centre height is half its
// height: a shoe at y 0.04 and 0.08 tall spans 0 to 0.08.
void addBox(MeshData& m, Vec3 centre, Vec3 size, Color c) {
    m.append(makeBox(size, c), Mat4::translation(centre));
}

// The points may come in any order, since makeHull finds the faces itself. A hull is convex and
// fills hollows between its points, so an outline with a dent or an opening has to be built from
// several parts.
void addHull(MeshData& m, const std::vector<Vec3>& pts, Color c) {
    m.append(makeHull(pts, c));
}

// A bar of square section `t` from a to b.
void addBar(MeshData& m, Vec3 a, Vec3 b, float t, Color c) {
    Vec3 d = b - a;
    float len = d.length();
    // Without this exit a zero-length bar would divide by zero below and give the rotation no
    // direction to turn to.
    if (len < 1e-4f) return;
    Quat q = Quat::fromToRotation(Vec3::forward(), d / len);
    // The box is built along z, the axis that q turns onto the bar, and then moved to the
    // midpoint. Its ends are cut square, so bars meeting at an angle need a little overlap to
    // close the corner.
    m.append(makeBox({t, t, len}, c), Mat4::trs((a + b) * 0.5f, q, Vec3::one()));
}

// A block with chamfered top edges from z0 (rear) to z1 (front), y0..y1 at the rear and
// y0..y1Front at the front, half width hw, chamfer c.
std::vector<Vec3> chamferedBlock(float z0, float z1, float y0, float y1, float y1Front, float hw, float c) {
    std::vector<Vec3> p;
    for (int e = 0; e < 2; ++e) {
        // s points into the body at either end, +1 at the rear and -1 at the front, which keeps
        // the chamfer points within z0..z1.
        float z = e == 0 ? z0 : z1, s = e == 0 ? 1.0f : -1.0f, top = e == 0 ? y1 : y1Front;
        for (float side : {-1.0f, 1.0f}) {
            // For the compact's rear (top 0.98, hw 0.8, c 0.12) the upright end face stops at y
            // 0.86 and the flat top starts at x 0.68, z -1.73. The fourth point, (0.8, 0.944,
            // -1.79), holds the flank at full width higher up, so the long edges drop by just
            // 0.036 while the ends drop by the full 0.12.
            p.push_back({side * hw, y0, z});
            p.push_back({side * hw, top - c, z});
            p.push_back({side * (hw - c), top, z + s * c});
            p.push_back({side * hw, top - c * 0.3f, z + s * c * 0.5f});
        }
    }
    return p;
}

// Bottom rectangle (half width hwB, z0..z1) at y0, top rectangle (hwT, tz0..tz1) at y1.
std::vector<Vec3> taperedBlock(float y0, float y1, float hwB, float z0, float z1, float hwT, float tz0,
                               float tz1) {
    // The two rectangles have independent z ranges, which is what rakes the windows: the compact's
    // windscreen runs from z 0.6 at its foot to -0.15 at the roof.
    return {{-hwB, y0, z0},  {hwB, y0, z0},  {-hwB, y0, z1},  {hwB, y0, z1},
            {-hwT, y1, tz0}, {hwT, y1, tz0}, {-hwT, y1, tz1}, {hwT, y1, tz1}};
}

// A glass cabin with a painted roof cap on top.
void addCabin(CarModel& car, float y0, float y1, float hwB, float z0, float z1, float hwT, float tz0,
              float tz1) {
    addHull(car.glass, taperedBlock(y0, y1, hwB, z0, z1, hwT, tz0, tz1), kWhite);
    // The cap starts 0.01 below the glass top and is 0.015 wider on either side there, so it wraps
    // the glass edge without sharing a plane with it. The real roof height is therefore y1 + 0.07,
    // or 1.57 for the compact.
    float cap = 0.07f;
    addHull(car.paint,
            taperedBlock(y1 - 0.01f, y1 + cap, hwT + 0.015f, tz0 - 0.02f, tz1 + 0.02f, hwT - 0.03f,
                         tz0 + 0.03f, tz1 - 0.03f),
            kWhite);
    // Door pillars between the windows, in paint, just proud of the glass.
    for (float side : {-1.0f, 1.0f})
        addBar(car.paint, {side * (hwB + 0.012f), y0 + 0.02f, (z0 + z1) * 0.5f},
               {side * (hwT + 0.012f), y1, (tz0 + tz1) * 0.5f}, 0.07f, kWhite);
}

// The quarter turn about z lays the upright cylinders along x, the axle. The shape is symmetric
// across its hub, so one mesh serves left and right wheels. The rim is 0.03 wider than the tyre
// and stands 0.015 out of both sidewalls; at equal width its ends would share the tyre's planes.
MeshData makeWheel(float r, float w) {
    MeshData m;
    Quat toX = Quat::euler(0, 0, 90);
    m.append(makeCylinder(r, r, w, 12, kTyre), Mat4::rotation(toX));
    // A five-sided rim shows the wheel turning.
    m.append(makeCylinder(r * 0.64f, r * 0.64f, w + 0.03f, 5, kRim), Mat4::rotation(toX));
    return m;
}

// `track` is the distance from the centreline to a hub, so 0.74 puts the hubs 1.48 apart. Bodies
// are closed hulls without wheel arches, so wheels show beside them because track + w / 2 exceeds
// the half width: 0.74 + 0.13 = 0.87 against 0.8 for the compact.
void setWheels(CarModel& car, float r, float w, float track, float zFront, float zRear) {
    car.wheel = makeWheel(r, w);
    car.wheels[0] = {{-track, r, zFront}, r, true, true};
    car.wheels[1] = {{track, r, zFront}, r, true, false};
    car.wheels[2] = {{-track, r, zRear}, r, false, true};
    car.wheels[3] = {{track, r, zRear}, r, false, false};
}

// Lights, bumpers and mirrors common to the road cars.
void addRoadTrim(CarModel& car, float zf, float zr, float hw, float bumperY, float lightY, float mirrorY,
                 float mirrorZ) {
    // The bumper is sunk into the body so that no gap shows: 0.14 deep and centred 0.02 beyond zf,
    // it reaches from 0.05 inside to 0.09 outside.
    addBox(car.trim, {0, bumperY, zf + 0.02f}, {hw * 2 - 0.04f, 0.18f, 0.14f}, kBumper);
    addBox(car.trim, {0, bumperY, zr - 0.02f}, {hw * 2 - 0.04f, 0.18f, 0.14f}, kBumper);
    for (float side : {-1.0f, 1.0f}) {
        addBox(car.trim, {side * (hw - 0.24f), lightY, zf + 0.01f}, {0.3f, 0.12f, 0.1f}, kHeadlight);
        addBox(car.trim, {side * (hw - 0.06f), lightY - 0.02f, zf - 0.02f}, {0.1f, 0.08f, 0.1f}, kIndicator);
        addBox(car.trim, {side * (hw - 0.2f), lightY, zr - 0.01f}, {0.3f, 0.13f, 0.1f}, kTaillight);
        addBox(car.trim, {side * (hw + 0.06f), mirrorY, mirrorZ}, {0.12f, 0.1f, 0.16f}, kBumper);
    }
    // The grille's height is derived from its neighbours, 0.02 above the midpoint of bumper and
    // lamps: (0.36 + 0.76) / 2 + 0.02 = 0.58 for the compact.
    addBox(car.trim, {0, (bumperY + lightY) * 0.5f + 0.02f, zf + 0.005f}, {hw * 0.8f, 0.14f, 0.08f}, kGrille);
}

void buildCompact(CarModel& car) {
    const float hw = 0.8f, zf = 1.85f, zr = -1.85f;
    setWheels(car, 0.33f, 0.26f, 0.74f, 1.2f, -1.2f);
    addHull(car.paint, chamferedBlock(zr, zf, 0.28f, 0.98f, 0.9f, hw, 0.12f), kWhite);
    addCabin(car, 0.96f, 1.5f, hw - 0.04f, -1.72f, 0.6f, hw - 0.14f, -1.6f, -0.15f);
    addRoadTrim(car, zf, zr, hw, 0.36f, 0.76f, 1.02f, 0.5f);
}

void buildMuscle(CarModel& car) {
    const float hw = 0.9f, zf = 2.4f, zr = -2.4f;
    setWheels(car, 0.38f, 0.32f, 0.84f, 1.55f, -1.5f);
    addHull(car.paint, chamferedBlock(zr, zf, 0.3f, 0.98f, 0.92f, hw, 0.1f), kWhite);
    addCabin(car, 0.96f, 1.36f, hw - 0.06f, -1.35f, 0.3f, hw - 0.16f, -0.95f, -0.15f);
    addRoadTrim(car, zf, zr, hw, 0.4f, 0.78f, 1.04f, 0.25f);
    // Hood scoop and twin racing stripes over hood, roof and boot.
    addBox(car.trim, {0, 1.0f, 1.25f}, {0.5f, 0.1f, 0.7f}, kGrille);
    for (float side : {-0.16f, 0.16f}) {
        addBox(car.trim, {side, 0.925f, 1.2f}, {0.16f, 0.02f, 2.3f}, kWhite);
        addBox(car.trim, {side, 0.985f, -1.85f}, {0.16f, 0.02f, 1.0f}, kWhite);
    }
    addBox(car.trim, {0, 1.1f, -2.25f}, {1.7f, 0.05f, 0.32f}, kBumper);
    for (float side : {-0.6f, 0.6f}) {
        // The posts span y 0.97 to 1.09 and so reach into both the boot lid, at about 0.98, and
        // the wing, whose underside is at 1.075.
        addBox(car.trim, {side, 1.03f, -2.25f}, {0.06f, 0.12f, 0.12f}, kBumper);
        // The pipes start 0.05 inside the body and end at z -2.6, beyond the rear bumper, so they
        // count toward the car's length.
        addBar(car.trim, {side * 0.7f, 0.3f, -2.35f}, {side * 0.7f, 0.3f, -2.6f}, 0.1f, kChrome);
    }
}

void buildPickup(CarModel& car) {
    const float hw = 0.92f, zf = 2.55f, zr = -2.55f;
    setWheels(car, 0.44f, 0.34f, 0.86f, 1.65f, -1.6f);
    // A convex hull cannot have a recess, so the bed is built upward: this body is closed, and the
    // floor slab and walls are added above it.
    addHull(car.paint, chamferedBlock(zr, zf, 0.45f, 1.18f, 1.12f, hw, 0.08f), kWhite);
    // The cap that addCabin adds ends at 1.86 + 0.07 = 1.93, exactly where the undersides of the
    // roof lights are (1.96 - 0.03). Raise the roof and the lights together.
    addCabin(car, 1.16f, 1.86f, hw - 0.05f, -0.6f, 0.95f, hw - 0.12f, -0.55f, 0.4f);
    addRoadTrim(car, zf, zr, hw, 0.52f, 0.92f, 1.4f, 0.8f);
    // The open bed: floor and three walls behind the cabin.
    addBox(car.trim, {0, 1.2f, -1.6f}, {hw * 2 - 0.2f, 0.04f, 1.8f}, kBumper);
    for (float side : {-1.0f, 1.0f})
        addBox(car.paint, {side * (hw - 0.05f), 1.38f, -1.58f}, {0.1f, 0.36f, 1.94f}, kWhite);
    addBox(car.paint, {0, 1.38f, zr + 0.05f}, {hw * 2, 0.36f, 0.1f}, kWhite);
    // Roof lights and a chrome grille bar.
    for (float x : {-0.36f, -0.12f, 0.12f, 0.36f})
        addBox(car.trim, {x, 1.96f, 0.1f}, {0.12f, 0.06f, 0.08f}, kIndicator);
    addBox(car.trim, {0, 0.86f, zf + 0.03f}, {1.2f, 0.08f, 0.06f}, kChrome);
}

void buildCoupe(CarModel& car) {
    const float hw = 0.88f, zf = 2.2f, zr = -2.2f;
    setWheels(car, 0.35f, 0.3f, 0.82f, 1.4f, -1.38f);
    // The lower front height makes the wedge profile: the deck falls from 0.84 at the rear to 0.62
    // at the nose.
    addHull(car.paint, chamferedBlock(zr, zf, 0.25f, 0.84f, 0.62f, hw, 0.14f), kWhite);
    addCabin(car, 0.78f, 1.18f, hw - 0.08f, -1.55f, 0.55f, hw - 0.24f, -0.95f, -0.1f);
    addRoadTrim(car, zf, zr, hw, 0.32f, 0.58f, 0.92f, 0.35f);
    addBox(car.trim, {0, 0.87f, -2.1f}, {1.5f, 0.04f, 0.2f}, kBumper);
}

void buildBuggy(CarModel& car) {
    // This style has no cabin, so car.glass stays an empty mesh and callers must cope with that.
    setWheels(car, 0.46f, 0.36f, 0.9f, 1.15f, -1.05f);
    // Tub and nose.
    addHull(car.paint, chamferedBlock(-1.5f, 1.05f, 0.42f, 0.9f, 0.8f, 0.66f, 0.1f), kWhite);
    // The nose's rear face is upright at z 1.0, while the tub ends at 1.05, so the hulls overlap
    // and leave no slit.
    addHull(car.paint, taperedBlock(0.42f, 0.8f, 0.56f, 1.0f, 1.75f, 0.5f, 1.0f, 1.4f), kWhite);
    // Roll cage: two hoops joined along the top and down to the nose.
    const Color cage = Color::hex(0x30343a);
    const float t = 0.07f;
    for (float z : {0.25f, -0.95f}) {
        for (float side : {-0.58f, 0.58f})
            addBar(car.trim, {side, 0.88f, z}, {side * 0.9f, 1.62f, z}, t, cage);
        // The crossbar runs to x 0.55, past the leg tops at 0.58 * 0.9 = 0.522, to fill the
        // corners of the hoop.
        addBar(car.trim, {-0.55f, 1.62f, z}, {0.55f, 1.62f, z}, t, cage);
    }
    for (float side : {-0.52f, 0.52f}) {
        addBar(car.trim, {side, 1.62f, 0.25f}, {side, 1.62f, -0.95f}, t, cage);
        addBar(car.trim, {side, 1.62f, 0.25f}, {side * 1.1f, 0.9f, 0.95f}, t, cage);
    }
    // Seat, engine block with exhausts, and a light bar on the cage.
    addBox(car.trim, {0, 0.95f, -0.45f}, {0.5f, 0.5f, 0.12f}, kGrille);
    addBox(car.trim, {0, 1.0f, -1.3f}, {0.8f, 0.3f, 0.5f}, Color::hex(0x8a9099));
    for (float side : {-0.2f, 0.2f})
        addBar(car.trim, {side, 1.05f, -1.5f}, {side, 1.25f, -1.75f}, 0.08f, kChrome);
    for (float x : {-0.36f, -0.12f, 0.12f, 0.36f})
        addBox(car.trim, {x, 1.68f, 0.27f}, {0.16f, 0.1f, 0.1f}, kHeadlight);
    addBox(car.trim, {0, 0.55f, 1.76f}, {0.8f, 0.14f, 0.12f}, kBumper);
    for (float side : {-0.45f, 0.45f})
        addBox(car.trim, {side, 0.78f, -1.51f}, {0.2f, 0.1f, 0.06f}, kTaillight);
}

void buildSupercar(CarModel& car) {
    const float hw = 0.96f, zf = 2.3f, zr = -2.3f;
    setWheels(car, 0.36f, 0.34f, 0.88f, 1.45f, -1.45f);
    // Like the buggy, this car does not use addRoadTrim; its lamps, bumpers and mirrors are placed
    // below, so changes to the shared trim do not reach it.
    addHull(car.paint, chamferedBlock(zr, zf, 0.22f, 0.86f, 0.46f, hw, 0.16f), kWhite);
    addCabin(car, 0.72f, 1.12f, hw - 0.12f, -0.95f, 1.05f, hw - 0.36f, -0.6f, 0.15f);
    // Thin light slits, side intakes, a full-width tail light and a tall rear wing.
    for (float side : {-1.0f, 1.0f}) {
        addBox(car.trim, {side * (hw - 0.3f), 0.5f, zf - 0.05f}, {0.4f, 0.06f, 0.14f}, kHeadlight);
        addBox(car.trim, {side * (hw + 0.005f), 0.55f, -0.4f}, {0.04f, 0.2f, 0.7f}, kGrille);
        addBox(car.trim, {side * 0.5f, 1.1f, -2.05f}, {0.06f, 0.3f, 0.14f}, kGrille);
        addBox(car.trim, {side * (hw + 0.06f), 0.92f, 0.55f}, {0.12f, 0.08f, 0.14f}, kGrille);
    }
    addBox(car.trim, {0, 0.7f, zr - 0.01f}, {hw * 2 - 0.2f, 0.08f, 0.1f}, kTaillight);
    addBox(car.trim, {0, 1.26f, -2.1f}, {hw * 2 - 0.04f, 0.05f, 0.42f}, kGrille);
    addBox(car.trim, {0, 0.3f, zf + 0.02f}, {hw * 2 - 0.1f, 0.1f, 0.16f}, kGrille);
    addBox(car.trim, {0, 0.32f, zr - 0.02f}, {hw * 2 - 0.1f, 0.14f, 0.12f}, kGrille);
}

} // namespace

const char* carStyleName(CarStyle style) {
    switch (style) {
    case CarStyle::CompactHatch:
        return "compact hatch";
    case CarStyle::MuscleCar:
        return "muscle car";
    case CarStyle::Pickup:
        return "pickup";
    case CarStyle::SportsCoupe:
        return "sports coupe";
    case CarStyle::Buggy:
        return "buggy";
    case CarStyle::Supercar:
        return "supercar";
    }
    // Reached for a value outside the enum. Leaving out a default case lets compilers warn when a
    // new style has no name here.
    return "car";
}

Mat4 CarWheel::localTransform(float spinDeg, float steerDeg) const {
    // The rotation applies first, while the hub is still at the origin; in the other order the
    // wheel would swing around the car's origin.
    return Mat4::translation(position) * Mat4::rotation(Quat::euler(spinDeg, steerDeg, 0));
}

CarModel makeCarModel(CarStyle style) {
    CarModel car;
    car.style = style;
    switch (style) {
    case CarStyle::CompactHatch:
        buildCompact(car);
        break;
    case CarStyle::MuscleCar:
        buildMuscle(car);
        break;
    case CarStyle::Pickup:
        buildPickup(car);
        break;
    case CarStyle::SportsCoupe:
        buildCoupe(car);
        break;
    case CarStyle::Buggy:
        buildBuggy(car);
        break;
    case CarStyle::Supercar:
        buildSupercar(car);
        break;
    }
    Bounds b;
    // Panels are measured as built, in the car's frame; an empty mesh, such as the buggy's glass,
    // adds nothing.
    for (const MeshData* m : {&car.paint, &car.trim, &car.glass})
        for (Vec3 p : m->positions)
            b.add(p);
    // The wheel mesh is centred on its hub, so its bounds are shifted to the four hub positions.
    // Without them the compact's box would start at the bumper's lower edge, y 0.27, instead of
    // near the ground.
    Bounds wheel = car.wheel.bounds();
    for (const CarWheel& w : car.wheels) {
        b.add(w.position + wheel.min);
        b.add(w.position + wheel.max);
    }
    car.size = b.size();
    return car;
}

// ---------------------------------------------------------------------------------------
// People and animals

MeshData makePerson(const PersonColors& c, float height) {
    MeshData m;
    for (float side : {-1.0f, 1.0f}) {
        addBox(m, {side * 0.1f, 0.04f, 0.03f}, {0.13f, 0.08f, 0.26f}, c.shoes);
        addBox(m, {side * 0.1f, 0.48f, 0}, {0.15f, 0.8f, 0.17f}, c.trousers);
        addBox(m, {side * 0.29f, 1.19f, 0}, {0.12f, 0.54f, 0.13f}, c.shirt);
        addBox(m, {side * 0.29f, 0.87f, 0}, {0.1f, 0.1f, 0.1f}, c.skin);
        // The eyes reach z 0.136, just in front of the face at 0.13; flush faces would flicker.
        addBox(m, {side * 0.06f, 1.65f, 0.131f}, {0.04f, 0.04f, 0.01f}, Color::hex(0x1b1b1b));
    }
    // The figure is stacked for 1.8 m: shoes to 0.08, legs to 0.88, torso to 1.48, then the head,
    // with the hair ending at 1.8.
    addBox(m, {0, 1.18f, 0}, {0.44f, 0.6f, 0.24f}, c.shirt);
    addBox(m, {0, 1.5f, 0}, {0.1f, 0.06f, 0.1f}, c.skin);
    addBox(m, {0, 1.62f, 0}, {0.26f, 0.28f, 0.26f}, c.skin);
    addBox(m, {0, 1.77f, -0.01f}, {0.28f, 0.06f, 0.28f}, c.hair);
    addBox(m, {0, 1.68f, -0.125f}, {0.28f, 0.2f, 0.04f}, c.hair);
    // Scaling about the origin keeps the soles on the ground. `height` must be above 0, because
    // normals are transformed by the inverse of this matrix.
    float s = height / 1.8f;
    if (std::fabs(s - 1) > 1e-4f) m.transform(Mat4::scaling({s, s, s}));
    return m;
}

MeshData makeDog(Color fur) {
    MeshData m;
    // Blue is cut more than red, so ears and snout come out darker and warmer than whatever fur
    // colour is passed.
    Color dark = fur * Color(0.6f, 0.55f, 0.5f);
    addBox(m, {0, 0.38f, 0}, {0.28f, 0.26f, 0.62f}, fur);
    for (float x : {-0.09f, 0.09f})
        for (float z : {-0.22f, 0.22f})
            addBox(m, {x, 0.13f, z}, {0.08f, 0.26f, 0.08f}, fur);
    addBox(m, {0, 0.56f, 0.36f}, {0.22f, 0.22f, 0.24f}, fur);
    addBox(m, {0, 0.51f, 0.52f}, {0.12f, 0.1f, 0.12f}, dark);
    addBox(m, {0, 0.54f, 0.585f}, {0.05f, 0.04f, 0.02f}, Color::hex(0x111111));
    for (float x : {-0.08f, 0.08f}) {
        addBox(m, {x, 0.69f, 0.32f}, {0.05f, 0.08f, 0.06f}, dark);
        addBox(m, {x * 0.7f, 0.6f, 0.481f}, {0.03f, 0.03f, 0.01f}, Color::hex(0x111111));
    }
    addBar(m, {0, 0.46f, -0.3f}, {0, 0.62f, -0.46f}, 0.05f, fur);
    return m;
}

MeshData makeCow() {
    MeshData m;
    const Color white = Color::hex(0xf4f4f0), black = Color::hex(0x222222), pink = Color::hex(0xf0a8b0);
    addBox(m, {0, 0.95f, 0}, {0.7f, 0.7f, 1.5f}, white);
    // The patches are thin slabs centred 0.001 outside the body, so 0.011 of their 0.02 thickness
    // shows and they do not fight with its faces for depth.
    addBox(m, {0.351f, 1.0f, 0.2f}, {0.02f, 0.3f, 0.4f}, black);
    addBox(m, {-0.351f, 0.9f, -0.3f}, {0.02f, 0.35f, 0.5f}, black);
    addBox(m, {0.1f, 1.301f, -0.35f}, {0.4f, 0.02f, 0.45f}, black);
    for (float x : {-0.24f, 0.24f})
        for (float z : {-0.55f, 0.55f}) {
            addBox(m, {x, 0.33f, z}, {0.16f, 0.56f, 0.16f}, white);
            // The hooves are 0.01 wider than the legs and overlap them from y 0.05 to 0.06, which
            // hides the joint.
            addBox(m, {x, 0.03f, z}, {0.17f, 0.06f, 0.17f}, black);
        }
    addBox(m, {0, 1.2f, 0.92f}, {0.42f, 0.42f, 0.5f}, white);
    addBox(m, {0, 1.08f, 1.2f}, {0.36f, 0.2f, 0.08f}, pink);
    for (float x : {-0.17f, 0.17f}) {
        addBox(m, {x, 1.47f, 0.85f}, {0.06f, 0.14f, 0.06f}, Color::hex(0xe8dcc0));
        addBox(m, {x * 1.55f, 1.33f, 0.82f}, {0.14f, 0.06f, 0.08f}, white);
        addBox(m, {x * 0.6f, 1.28f, 1.171f}, {0.05f, 0.05f, 0.01f}, black);
    }
    addBox(m, {0, 0.56f, -0.3f}, {0.25f, 0.12f, 0.25f}, pink);
    addBar(m, {0, 1.2f, -0.75f}, {0, 0.7f, -0.82f}, 0.05f, white);
    return m;
}

} // namespace engine::render
