#!/usr/bin/env python3
# Writes the test scene CarCardsTest.json: the card-list car chooser on its own, its cars and
# prices from the car table. The build runs it (tests/cmake/scenes.cmake):
#   car_cards_scene.py ASSETS OUT    (assets/data/cars.json in, OUT/CarCardsTest.json out)
import json, os, sys
assets, out = sys.argv[1], sys.argv[2]
cars = json.load(open(os.path.join(assets, 'data/cars.json')))['cars']
prices = [c['showroom']['price'] for c in cars]
def rect(amin, amax, pivot, pos, size):
    return {"type": "RectTransform", "anchorMin": amin, "anchorMax": amax, "pivot": pivot, "anchoredPosition": pos, "sizeDelta": size}
def text(name, pos, size, value, font=28, colour="#FFFFFF"):
    return {"name": name, "components": [rect([0, 0], [0, 0], [0, 0], pos, size), {"type": "Text", "text": value, "fontSize": font, "bold": True, "color": colour}]}
def button(name, pos, size, sprite, target, call, arg, label, active=True):
    click = {"target": target, "call": call}
    if arg is not None: click["arg"] = arg
    o = {"name": name, "components": [rect([0, 0], [0, 0], [0, 0], pos, size), {"type": "Image", "sprite": sprite},
                                      {"type": "Button", "onClick": [click]}],
         "children": [text("Label", [14, 10], [size[0] - 28, size[1] - 26], label, font=30)]}
    if not active: o["active"] = False
    return o
H = "/Canvas/Cards"
cards = []
details = []
for k, c in enumerate(cars):
    x = -530 + k * 180
    cards.append({"name": c['name'], "components": [rect([0.5, 0], [0.5, 0], [0, 0], [x, 150], [160, 200]), {"type": "Image", "sprite": "car_card"},
                                                  {"type": "Button", "onClick": [{"target": H, "call": "car_selection_Handler.click_Car", "arg": k}]}],
                  "children": [{"name": "Picture", "components": [rect([0, 0], [0, 0], [0, 0], [20, 40], [120, 70]), {"type": "Image", "sprite": "car_silhouette", "raycastTarget": False}]},
                               text("Price", [15, 130], [130, 40], str(prices[k]), font=26, colour="#FFFFFF")]})
    details.append({"ref_car_name": c['name'], "ref_car_id": k, "ref_car_price": prices[k], "ref_car_sprite": "car_silhouette",
                    "ref_car_image": f"{H}/{c['name']}"})
popup = {"name": "Popup", "active": False, "components": [rect([0, 0], [0, 0], [0, 0], [390, 380], [500, 300]), {"type": "Image", "sprite": "panel"}],
         "children": [dict(text("Success", [40, 50], [420, 80], "Bought!", font=40, colour="#2BA84A"), active=False),
                      dict(text("Fail", [40, 50], [420, 80], "Not enough coins", font=36, colour="#C0392B"), active=False),
                      button("Cancel", [140, 170], [220, 80], "button_blue_normal", H, "car_selection_Handler.other_buttons_Clicks", "Cancel", "OK")]}
scene = {"objects": [
    {"name": "Preferences", "components": [{"type": "Constants"}]},
    {"name": "Inventory", "components": [{"type": "Store_Inventroy", "data": "SelectorData"}]},
    {"name": "Camera", "position": [0, 215, -40], "rotation": [-6, 20, 0], "components": [{"type": "Camera", "depth": 0}]},
    {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Cards", "components": [rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]),
                                         {"type": "car_selection_Handler", "data": "SelectorData", "ref_store": "/Inventory",
                                          "car_Name": "./Name", "Car_Image": "./Big Picture", "car_price": "./Price",
                                          "Buy_Car": "./Buy", "play_Btn": "./Play", "Buy_Popup": "./Popup",
                                          "buy_success": "./Popup/Success", "buy_fail": "./Popup/Fail",
                                          "loadingScreen": "/Canvas/Loading", "ref_car_Details": details}],
         "children": cards + [
             text("Name", [70, 60], [600, 64], "", font=48, colour="#FFFFFF"),
             {"name": "Big Picture", "components": [rect([0, 0], [0, 0], [0, 0], [400, 380], [200, 120]), {"type": "Image", "sprite": "car_silhouette", "raycastTarget": False}]},
             text("Price", [400, 60], [300, 64], "", font=44, colour="#FFD23F"),
             button("Buy", [70, 560], [260, 90], "button_green_normal", H, "car_selection_Handler.buy_Car_Btn", None, "Buy"),
             button("Play", [360, 560], [260, 90], "button_green_normal", H, "car_selection_Handler.other_buttons_Clicks", "Play", "Play"),
             popup]},
        {"prefab": "LoadingOverlay", "name": "Loading", "active": False}]}]}
os.makedirs(out, exist_ok=True)
json.dump(scene, open(os.path.join(out, 'CarCardsTest.json'), 'w'), indent=1, ensure_ascii=False)
