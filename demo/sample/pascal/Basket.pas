uses Fixtures;

procedure CheckStock;
begin
  // everything is in stock
end;

procedure AddItem;
begin
  CheckStock;
end;
