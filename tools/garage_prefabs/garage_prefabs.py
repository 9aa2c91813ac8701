#!/usr/bin/env python3
# Writes the showroom prefabs (the 3D stage and the garage screen) from the car prefabs and
# the car table, so the six cars on the turntable match the cars driven. The build runs it
# (tools/garage_prefabs/CMakeLists.txt) into build/assets/prefabs:
#   garage_prefabs.py ASSETS OUT    (ShowroomStage.json and GarageScreen.json into OUT)
import json, math, sys, os
assets, out = sys.argv[1], sys.argv[2]
cars = json.load(open(os.path.join(assets, 'data/cars.json')))['cars']
palette = ["CarPaintRed", "CarPaintYellow", "CarPaintOrange", "CarPaintBlue", "CarPaintGreen", "CarPaintPurple"]
swatch = {"CarPaintRed": "#E63946", "CarPaintYellow": "#FFC300", "CarPaintOrange": "#FB8500",
          "CarPaintBlue": "#1D70D6", "CarPaintGreen": "#2BA84A", "CarPaintPurple": "#8E44AD"}
# Each car's "showroom": its price in coins and the line the garage shows about it; its
# speed, acceleration and handling bars come from its own figures (rating(), below).
prices = [c['showroom']['price'] for c in cars]
blurbs = [c['showroom']['blurb'] for c in cars]
C = [2000.0, 300.0, 2000.0]

def palette_for(k):
    own = json.load(open(os.path.join(assets, f'prefabs/Car{k}.json')))
    first = next(x['sharedMaterial'] for c in own['children'] for x in c.get('components', [])
                 if x['type'] == 'MeshRenderer' and c['name'] == 'Body')
    return [first] + [p for p in palette if p != first]

def display_car(k):
    src = json.load(open(os.path.join(assets, f'prefabs/Car{k}.json')))
    t = cars[k]
    children = []
    for c in src['children']:
        mr = [x for x in c.get('components', []) if x['type'] == 'MeshRenderer']
        if not mr:
            continue
        child = {"name": c['name'], "components": [dict(mr[0])]}
        if 'Wheel' in c['name']:
            x = t['trackWidth'] / 2 * (-1 if 'Left' in c['name'] else 1)
            z = t['wheelbase'] / 2 * (1 if 'Front' in c['name'] else -1)
            y = t['connectionHeight'] - t['suspensionRestLength'] * 0.8
            child["position"] = [round(x, 3), round(y, 3), round(z, 3)]
            if 'Left' in c['name']:
                child["rotation"] = [0, 180, 0]
        children.append(child)
    lift = t['wheelRadius'] - (t['connectionHeight'] - t['suspensionRestLength'] * 0.8)
    return {"name": t['name'], "components": [
        {"type": "CarouselItem", "description": blurbs[k], "locked": k != 0, "value": prices[k], "amount": 1,
         "colourSets": palette_for(k), "paintTargets": ["./Model/Body"]}],
        "children": [{"name": "Model", "position": [0, round(lift, 3), 0], "children": children}]}

stage = {"name": "Showroom", "active": False, "position": C, "components": [
    {"type": "SelectorManager", "Data": "SelectorData", "controller": "./Turntable", "ui": "/Canvas/Screens/Garage",
     "InstantiateItems": False, "Target": "./Turntable", "EnterOffset": [0, -1.5, 0]}],
    "children": [
        {"name": "Camera", "position": [-3.2, 2.6, -20.5], "rotation": [10.5, 0, 0],
         "components": [{"type": "Camera", "depth": 10, "fieldOfView": 42}]},
        {"name": "Key Light", "rotation": [40, 25, 0], "components": [{"type": "Light", "intensity": 1.15}]},
        {"name": "Floor", "position": [0, -0.1, 0],
         "components": [{"type": "MeshRenderer", "mesh": "cylinder", "meshSize": [27, 0.2, 27], "color": "#2B2F3A",
                         "castShadows": False}]},
        {"name": "Floor Rim", "position": [0, -0.16, 0],
         "components": [{"type": "MeshRenderer", "mesh": "cylinder", "meshSize": [27.8, 0.2, 27.8], "color": "#FFC300",
                         "castShadows": False}]},
        {"name": "Spot", "position": [0, 0.02, -9],
         "components": [{"type": "MeshRenderer", "mesh": "cylinder", "meshSize": [6.4, 0.04, 6.4], "color": "#3D4456",
                         "castShadows": False}]},
        {"name": "Turntable", "components": [{"type": "ItemCarousel", "items": [f"./{c['name']}" for c in cars],
                                             "radius": 9, "spinDegreesPerSecond": 18,
                                             "onItemFocused": [{"target": "/Canvas/Screens/Garage",
                                                                "call": "SelectorUI.RefreshFocused"}]}],
         "children": [display_car(k) for k in range(6)]}]}

def rect(amin, amax, pivot, pos, size):
    return {"type": "RectTransform", "anchorMin": amin, "anchorMax": amax, "pivot": pivot,
            "anchoredPosition": pos, "sizeDelta": size}

def text(name, pos, size, value="", font=28, colour="#FFFFFF", key=None, align=None, bold=True, active=True, anchor=([0, 0], [0, 0], [0, 0])):
    comps = [rect(anchor[0], anchor[1], anchor[2], pos, size),
             {"type": "Text", "text": value, "fontSize": font, "bold": bold, "color": colour}]
    if align:
        comps[1]["alignment"] = align
    if key:
        comps.append({"type": "LocalizedText", "key": key})
    o = {"name": name, "components": comps}
    if not active:
        o["active"] = False
    return o

def button(name, pos, size, sprite, call, key, arg=None, active=True, font=30):
    click = {"target": call[0], "call": call[1]}
    if arg is not None:
        click["arg"] = arg
    o = {"name": name, "components": [rect([0, 0], [0, 0], [0, 0], pos, size), {"type": "Image", "sprite": sprite},
                                      {"type": "Button", "onClick": [click]}],
         "children": [text("Label", [12, 8], [size[0] - 24, size[1] - 22], font=font, key=key,
                           anchor=([0, 0], [0, 0], [0, 0]))]}
    if not active:
        o["active"] = False
    return o

def video_button(o):
    # Greyed with "No video now" while no video is loaded.
    o["components"].append({"type": "VideoButton", "caption": "./Label"})
    return o

def bar(name, y, key, field):
    return {"name": name, "components": [rect([0, 0], [0, 0], [0, 0], [34, y], [412, 40])], "children": [
        text("Label", [0, 0], [150, 40], font=22, key=key, align="MiddleLeft", colour="#1E2A44"),
        {"name": "Track", "components": [rect([0, 0], [0, 0], [0, 0], [156, 8], [256, 24]),
                                         {"type": "Image", "sprite": "bar_track", "raycastTarget": False}],
         "children": [{"name": "Fill", "components": [rect([0, 0], [1, 1], [0, 0.5], [0, 0], [0, 0]),
                                                      {"type": "Image", "sprite": "bar_fill_green", "fillMethod": "Horizontal",
                                                       "raycastTarget": False}]}]}]}

def rating(values):
    m = max(values)
    return [round(0.25 + 0.75 * v / m, 3) for v in values]

G = "/Canvas/Screens/Garage"
# The panels hang from the left edge's middle, so they stay under the top bar at any shape.
panel = {"name": "Panel", "components": [rect([0, 0.5], [0, 0.5], [0, 0], [36, -218], [480, 510]),
                                         {"type": "Image", "sprite": "panel"}],
         "children": [
             text("Name", [30, 26], [420, 56], font=44, colour="#1E2A44"),
             text("About", [34, 80], [412, 72], font=22, bold=False, colour="#1E2A44"),
             bar("Speed", 160, "garage.speed", "speedBar"),
             bar("Acceleration", 202, "garage.acceleration", "accelerationBar"),
             bar("Handling", 244, "garage.handling", "handlingBar"),
             {"name": "Price", "components": [rect([0, 0], [0, 0], [0, 0], [130, 292], [220, 56]),
                                               {"type": "Image", "sprite": "panel_dark", "raycastTarget": False}],
              "children": [{"name": "Coin", "components": [rect([0, 0], [0, 0], [0, 0], [14, 8], [40, 40]),
                                                            {"type": "Image", "sprite": "coin", "raycastTarget": False}]},
                           text("Value", [62, 6], [146, 44], font=30, colour="#FFD23F", align="MiddleLeft")]},
             {"name": "Tick", "active": False, "components": [rect([0, 0], [0, 0], [0, 0], [130, 292], [220, 56]),
                                                               {"type": "Image", "sprite": "bar_fill_green", "raycastTarget": False}],
              "children": [text("Label", [10, 6], [200, 44], font=26, key="garage.driving")]},
             button("Buy", [34, 356], [200, 84], "button_green_normal", [G, "SelectorUI.Purchase"], "garage.buy"),
             button("Select", [34, 356], [200, 84], "button_blue_normal", [G, "SelectorUI.SelectItem"], "garage.select"),
             button("Paint", [246, 356], [200, 84], "button_orange_normal", ["/Showroom", "SelectorManager.OpenColorWindow"], "garage.paint"),
         ]}
# The price and tick share the same place: only one shows.
groups = []
metas = []
for k in range(6):
    pal = palette_for(k)
    costs = [0, 200, 400, 600, 900, 1200]
    sw = []
    meta = {"lock_Imgs": [], "priceTags": [], "selectedImg": []}
    for i, mat in enumerate(pal):
        x = 40 + (i % 3) * 140
        y = 80 + (i // 3) * 124
        sw.append({"name": f"Scheme {i + 1}", "components": [rect([0, 0], [0, 0], [0, 0], [x, y], [112, 104]),
                                                            {"type": "Image", "sprite": "", "color": "#FFFFFF00", "raycastTarget": False}],
                   "children": [
                       {"name": "Swatch", "components": [rect([0, 0], [0, 0], [0, 0], [13, 13], [86, 76]),
                                                         {"type": "Image", "color": swatch[mat], "cornerRadius": 18},
                                                         {"type": "Button", "onClick": [{"target": f"{G}/Colours", "call": "ColorSelection.Button_Id", "arg": i}]}]}]})
        sw.append({"name": f"Lock {i + 1}", "components": [rect([0, 0], [0, 0], [0, 0], [x + 32, y + 26], [48, 48]),
                                                          {"type": "Image", "sprite": "lock", "raycastTarget": False}]})
        sw.append({"name": f"Price {i + 1}", "components": [rect([0, 0], [0, 0], [0, 0], [x + 6, y + 100], [100, 24])],
                   "children": [text("Value", [0, 0], [100, 24], value=str(costs[i]), font=20, colour="#1E2A44")]})
        base = f"{G}/Colours/Car {k + 1}"
        meta["lock_Imgs"].append(base + f"/Lock {i + 1}")
        meta["priceTags"].append(base + f"/Price {i + 1}")
        meta["selectedImg"].append(base + f"/Scheme {i + 1}")
    groups.append({"name": f"Car {k + 1}", "active": k == 0, "components": [rect([0, 0], [1, 1], [0, 0], [0, 0], [0, 0])],
                   "children": sw})
    metas.append(meta)
colours = {"name": "Colours", "active": False,
           "components": [rect([0, 0.5], [0, 0.5], [0, 0], [36, -218], [480, 510]), {"type": "Image", "sprite": "panel"},
                          {"type": "ColorSelection", "data": "SelectorData", "manager": "/Showroom",
                           "coinsTxt": "/Canvas/Top Bar/Coins/Amount", "notEnoughCoins": f"{G}/Not Enough Coins",
                           "colorSelections": [f"./Car {k + 1}" for k in range(6)], "PanelSelector": f"{G}/Panel",
                           "colorScreen": f"{G}/Colours", "purchaseBtn": "./Buy", "videoBtn": "./Video",
                           "ClickedSprite": "swatch_frame", "ref_color": metas}],
           "children": [text("Title", [30, 26], [420, 56], font=40, key="garage.colours", colour="#1E2A44")] + groups + [
               button("Buy", [34, 334], [200, 64], "button_green_normal", [f"{G}/Colours", "ColorSelection.Purchase_Item_Colors"], "garage.buy", active=False),
               video_button(button("Video", [246, 334], [200, 64], "button_orange_normal", [f"{G}/Colours", "ColorSelection.UnlockCarColorByVideo"], "garage.video", active=False, font=20)),
               button("Close", [34, 404], [412, 60], "button_blue_normal", [f"{G}/Colours", "ColorSelection.Close_Color_Panel"], "garage.close"),
           ]}
garage = {"name": "Garage", "active": False,
          "components": [rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]),
                         {"type": "SelectorUI", "manager": "/Showroom", "playBtn": "./Play", "purchaseBtn": "./Panel/Buy",
                          "selectBtn": "./Panel/Select", "colorBtn": "./Panel/Paint", "SelectorPanel": "./Panel",
                          "colorScreen": "./Colours", "tickImg": "./Panel/Tick", "pricebox": "./Panel/Price",
                          "TextSelectedName": "./Panel/Name", "TextItemData": "./Panel/About",
                          "TextTotalCoins": "/Canvas/Top Bar/Coins/Amount", "TextItemValue": "./Panel/Price/Value",
                          "speedBar": "./Panel/Speed/Track/Fill", "accelerationBar": "./Panel/Acceleration/Track/Fill",
                          "handlingBar": "./Panel/Handling/Track/Fill",
                          "speedValues": rating([c['topSpeedKmh'] for c in cars]),
                          "accelerationValues": rating([c['maxDriveForce'] / c['mass'] for c in cars]),
                          "handlingValues": rating([c['grip'] for c in cars])},
                         {"type": "ShowroomScreen", "stage": "/Showroom"},
                         # Analytics: the garage screen's opening and closing.
                         {"type": "QuillaListener"},
                         {"type": "EnableDisableScript",
                          "whenIEnable": [{"target": ".", "call": "QuillaListener.TruckSelectionOpen"}],
                          "whenIDisable": [{"target": ".", "call": "QuillaListener.TruckSelectionClose"}]}],
          "children": [{"name": "Swipe", "components": [rect([0, 0], [1, 1], [0, 0], [540, 140], [-560, -220]),
                                                        {"type": "Image", "color": "#FFFFFF00"},
                                                        {"type": "CarouselSwipe", "carousel": "/Showroom/Turntable",
                                                         "onSwiped": [{"target": G, "call": "SelectorUI.RefreshFocused"}]}]},
                       panel, colours,
                       {"name": "Play", "active": False,
                        "components": [rect([1, 1], [1, 1], [1, 1], [-40, -36], [320, 104]), {"type": "Image", "sprite": "button_green_normal"},
                                       {"type": "Button", "onClick": [{"target": "/Canvas/Screens", "call": "UIScreens.PressPlayBtn"}]}],
                        "children": [text("Label", [12, 8], [296, 82], font=40, key="garage.play")]},
                       {"name": "Previous", "components": [rect([0, 0.5], [0, 0.5], [0.5, 0.5], [600, -40], [96, 96]),
                                                           {"type": "Image", "sprite": "steer_left"},
                                                           {"type": "Button", "onClick": [{"target": G, "call": "SelectorUI.PreviousItem"}]}]},
                       {"name": "Next", "components": [rect([1, 0.5], [1, 0.5], [0.5, 0.5], [-70, -40], [96, 96]),
                                                       {"type": "Image", "sprite": "steer_right"},
                                                       {"type": "Button", "onClick": [{"target": G, "call": "SelectorUI.NextItem"}]}]},
                       # A paint the coins cannot pay shows the not-enough-coins message over the garage.
                       {"prefab": "NotEnoughCoins", "name": "Not Enough Coins", "active": False}]}
os.makedirs(out, exist_ok=True)
json.dump(stage, open(os.path.join(out, 'ShowroomStage.json'), 'w'), indent=1, ensure_ascii=False)
json.dump(garage, open(os.path.join(out, 'GarageScreen.json'), 'w'), indent=1, ensure_ascii=False)
